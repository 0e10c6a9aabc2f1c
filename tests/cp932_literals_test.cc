// The system's texts are CP932 bytes in the binary: a few of them, compiled
// with the system's execution character set, converted back to UTF-8.
#include <gtest/gtest.h>

#include "tests/support/cp932.h"

// Compiled in the logic library with -fexec-charset=CP932.
namespace tov::testing {
extern const char* const sample_literals[];
extern const char* const sample_literals_utf8[];
}

TEST(Cp932Literals, TextsAreShiftJisInTheBinary) {
  for (int i = 0; tov::testing::sample_literals[i]; ++i) {
    SCOPED_TRACE(tov::testing::sample_literals_utf8[i]);
    EXPECT_EQ(tov::testing::utf8(tov::testing::sample_literals[i]),
              tov::testing::sample_literals_utf8[i]);
  }
}

namespace tov::testing {
const char* const sample_literals_utf8[] = {
    "なにか押して下さい。\n",
    "\t\t ごくろうさまでした。\n",
    "ファイルが見つかりません\n",
    "［　転送先のディレクトリー ］",
    "\t\t '↑' & '↓' & '→' & '←'\n",
    "｡",
    nullptr,
};
}  // namespace tov::testing

TEST(Cp932Literals, ProgressMarkIsOneByte) {
  EXPECT_EQ(std::string(tov::testing::sample_literals[5]), std::string("\xA1"));
}
