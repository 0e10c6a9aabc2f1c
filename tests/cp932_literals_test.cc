// The system's texts are CP932 bytes in the binary: a few of them, compiled
// with the system's execution character set, converted back to UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/cp932.h"

// Compiled as the logic's texts are (tests/support/sample_literals_cp932.cc).
namespace tov::testing {
extern const char* const sample_literals[];
extern const char* const sample_literals_utf8[];
extern const char* const byte_literals[];
}

TEST(Cp932LiteralsTest, TextsAreShiftJisInTheBinary) {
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

TEST(Cp932LiteralsTest, ProgressMarkIsOneByte) {
  EXPECT_EQ(std::string(tov::testing::sample_literals[5]), std::string("\xA1"));
}

TEST(Cp932LiteralsTest, BackslashSecondBytesAndFollowingDigitsKeepTheirBytes) {
  const std::string expected[] = {"\x83\x5C\x95\x5C", "\x81\x60\x81\x7C", "\x82\xA0" "1"};
  int i = 0;
  for (; tov::testing::byte_literals[i]; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(tov::testing::byte_literals[i]), expected[i]);
  }
  EXPECT_EQ(i, 3);
}
