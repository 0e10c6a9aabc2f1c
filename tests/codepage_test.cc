// CP932 <-> UTF-8 conversion of texts, both ways.
#include <gtest/gtest.h>

#include <string>

#include "machine/system/codepage.h"
#include "tests/support/cp932.h"

namespace tov::machine {
namespace {

TEST(CodepageTest, Cp932ToUtf8) {
  struct Case {
    std::string cp932;
    std::string utf8;
  };
  const Case cases[] = {
      {"abc 123\n", "abc 123\n"},
      {"\x82\xa0", "あ"},
      {"\x81\x60", "～"},    // wave dash as CP932 has it
      {"\x81\x7c", "－"},    // minus sign as CP932 has it
      {"\xb1\xb2", "ｱｲ"},    // half-width katakana
      {"\x87\x40", "①"},     // NEC special row 13
      {"\x85\x40", "\xEF\xBF\xBD\x40"},  // unassigned lead, then '@'
      {"a\x82", "a\xEF\xBF\xBD"},        // lead byte cut at the end
      {"\x80z", "\xEF\xBF\xBDz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(cp932_to_utf8(c.cp932), c.utf8);
  }
}

TEST(CodepageTest, Utf8ToCp932) {
  std::string out;
  ASSERT_TRUE(utf8_to_cp932("転送先 abc.JPG", &out));
  EXPECT_EQ(out, testing::cp932("転送先 abc.JPG"));
  ASSERT_TRUE(utf8_to_cp932("～－ｱ", &out));
  EXPECT_EQ(out, "\x81\x60\x81\x7c\xb1");
  ASSERT_TRUE(utf8_to_cp932("", &out));
  EXPECT_EQ(out, "");
}

TEST(CodepageTest, Utf8ToCp932RefusesWhatCp932CannotHold) {
  std::string out;
  EXPECT_FALSE(utf8_to_cp932("caf\xc3\xa9", &out));   // é
  EXPECT_FALSE(utf8_to_cp932("\xF0\x9F\x98\x80", &out));  // emoji
  EXPECT_FALSE(utf8_to_cp932("a\xff", &out));           // not UTF-8
  EXPECT_FALSE(utf8_to_cp932("a\xe3\x81", &out));       // cut sequence
}

TEST(CodepageTest, LongTextsConvertWhole) {
  std::string utf8;
  for (int i = 0; i < 500; ++i) utf8 += "あいう";
  std::string cp;
  ASSERT_TRUE(utf8_to_cp932(utf8, &cp));
  EXPECT_EQ(cp.size(), 3000u);
  EXPECT_EQ(cp932_to_utf8(cp), utf8);
}

}  // namespace
}  // namespace tov::machine
