// A row of text memory read back as UTF-8: each character once, blanks and lone halves as spaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/pc98/display_state.h"
#include "machine/pc98/sjis.h"
#include "machine/present/row_text.h"
#include "machine/present/cell_glyphs.h"

namespace tov::machine {
namespace {

class RowTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_private_display();
    reset_display(true);
  }

  // Puts words into row r from column 0 (the rest of the row stays blank).
  static void put(int r, const std::vector<uint16_t>& words) {
    for (size_t c = 0; c < words.size(); ++c) display().text_chars[r * text_columns + static_cast<int>(c)] = words[c];
  }
};

const uint16_t a = 0x0041, b = 0x0042, kana = sjis_to_cell(0x82A0), kanji = sjis_to_cell(0x889F);
const uint16_t half_width = sjis_to_cell(0x8540);

// All 80 cells are read: a two-byte character in its two cells once, a
// blank (code 0) or a control as a space, a lone half of a two-byte
// character as a space, the trailing blanks kept.
TEST_F(RowTextTest, EachCharacterOnceAndBlanksAsSpaces) {
  struct row_case {
    const char* what;
    std::vector<uint16_t> words;
    std::string start;  // the row's text before its trailing blanks
    int blanks;         // trailing spaces
  };
  const row_case cases[] = {
      {"blank row", {}, "", 80},
      {"one-byte characters", {a, b, 0x0021}, "AB!", 77},
      {"a two-byte character", {a, kana, kana, b}, "AあB", 76},
      {"two of the same", {kana, kana, kana, kana}, "ああ", 76},
      {"three of the same: the third is a lone half", {kana, kana, kana}, "あ ", 77},
      {"a lone half before another character", {kanji, kana, kana}, " あ", 77},
      {"codes 0 and controls among them", {a, 0x0000, 0x0007, b}, "A  B", 76},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_display(true);
    put(3, c.words);
    EXPECT_EQ(row_text(3), c.start + std::string(static_cast<size_t>(c.blanks), ' '));
  }
}

// A two-byte word in the last column has no second cell: a lone half,
// even when the next row starts with the same word.
TEST_F(RowTextTest, TwoByteWordInTheLastColumnIsALoneHalf) {
  display().text_chars[5 * text_columns + 0] = a;
  display().text_chars[5 * text_columns + 79] = kana;
  display().text_chars[6 * text_columns + 0] = kana;
  EXPECT_EQ(row_text(5), "A" + std::string(79, ' '));
}

// A half-width special is one character in one cell: two of them side by
// side are two characters, not the halves of one.
TEST_F(RowTextTest, HalfWidthSpecialTakesOneCell) {
  char glyph[8] = "";
  ASSERT_TRUE(cell_glyph(half_width, glyph));
  const std::string g = glyph;
  put(0, {half_width, a, half_width, half_width});
  EXPECT_EQ(row_text(0), g + "A" + g + g + std::string(76, ' '));
}

// Rows outside the screen read as 80 spaces.
TEST_F(RowTextTest, RowsOutsideTheScreenAreBlank) {
  put(0, {a, b});
  put(24, {a, b});
  EXPECT_EQ(row_text(-1), std::string(80, ' '));
  EXPECT_EQ(row_text(25), std::string(80, ' '));
  EXPECT_EQ(row_text(24), "AB" + std::string(78, ' '));
}

}  // namespace
}  // namespace tov::machine
