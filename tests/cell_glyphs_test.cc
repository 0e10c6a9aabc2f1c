// What a text cell shows: the glyph of its character word, and whether text covers the picture there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/pc98/display_state.h"
#include "machine/pc98/sjis.h"
#include "machine/present/cell_glyphs.h"

namespace tov::machine {
namespace {

// One-byte words show their CP932 character; two-byte words the character
// of their Shift-JIS code, NEC's half-width specials the one-byte glyph
// they repeat; codes 0, controls, the space and DEL show nothing.
TEST(CellGlyphsTest, OneByteTwoByteAndControlWords) {
  struct glyph_case {
    uint16_t word;
    const char* glyph;  // nullptr: a blank
  };
  const glyph_case cases[] = {
      {0x0041, "A"},
      {0x007E, "~"},
      {0x0021, "!"},
      {0x00B1, "ｱ"},                     // half-width katakana
      {0x00DF, "ﾟ"},
      {sjis_to_cell(0x82A0), "あ"},
      {sjis_to_cell(0x889F), "亜"},
      {sjis_to_cell(0x8740), "①"},       // NEC special row 13
      {sjis_to_cell(0x815F), "＼"},
      {sjis_to_cell(0x8140), "　"},      // the ideographic space is a glyph
      {0x0000, nullptr},
      {0x0020, nullptr},
      {0x0007, nullptr},
      {0x001B, nullptr},
      {0x007F, nullptr},
      // NEC's half-width specials: the one-byte set again, one cell each.
      {sjis_to_cell(0x8540), "!"},        // row 9: 21h to 7Eh
      {sjis_to_cell(0x8560), "A"},
      {sjis_to_cell(0x857E), "_"},
      {sjis_to_cell(0x8580), "`"},        // past the trail byte gap at 7Fh
      {sjis_to_cell(0x859E), "~"},
      {sjis_to_cell(0x859F), "｡"},        // row 10: katakana A1h to DFh
      {sjis_to_cell(0x85DD), "ﾟ"},
      {sjis_to_cell(0x85DE), "═"},        // then the PC-98's signs E0h to FEh
      {sjis_to_cell(0x85E2), "◢"},
      {sjis_to_cell(0x85E6), "♠"},
      {sjis_to_cell(0x85EF), "?"},        // 円: no one-column form exists
      {sjis_to_cell(0x85F6), nullptr},    // F8h: blank in the PC-98's font
      {sjis_to_cell(0x85FA), "\\"},
      {sjis_to_cell(0x85FC), nullptr},
      {sjis_to_cell(0x8640), "▁"},        // row 11: blocks and lines 80h to 9Fh
      {sjis_to_cell(0x8655), "─"},
      {sjis_to_cell(0x8658), "┌"},
      {sjis_to_cell(0x865F), "╯"},
      {sjis_to_cell(0x8660), nullptr},    // the rest of row 11 is blank
      {sjis_to_cell(0x869E), nullptr},
  };
  for (const glyph_case& c : cases) {
    SCOPED_TRACE(c.word);
    char glyph[8] = "unset";
    const bool shown = cell_glyph(c.word, glyph);
    EXPECT_EQ(shown, c.glyph != nullptr);
    if (c.glyph) {
      EXPECT_STREQ(glyph, c.glyph);
    }
  }
}

class CellGlyphsTextCoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_private_display();
    reset_display(true);
  }

  // Whether text covers cell 0 holding word with attribute attr, as the
  // given part of its row.
  static bool covers(uint16_t word, uint8_t attr, cell_part part) {
    display().text_chars[0] = word;
    display().text_attrs[0] = attr;
    return text_covers_cell(0, part);
  }
};

// Text covers the picture where a glyph stands, where a cell is reversed
// (blank or not), and in the right half of a two-byte character; a blank,
// a control, a hidden cell and a lone half leave the picture showing.
TEST_F(CellGlyphsTextCoversTest, GlyphsReversedCellsAndRightHalves) {
  const uint16_t a = 0x0041, kana = sjis_to_cell(0x82A0);
  const uint8_t shown = attr_normal, reversed = attr_normal | attr_reverse;
  const uint8_t hidden = attr_normal & ~attr_shown;
  struct cover_case {
    const char* what;
    uint16_t word;
    uint8_t attr;
    cell_part part;
    bool covers;
  };
  const cover_case cases[] = {
      {"glyph", a, shown, cell_part::single, true},
      {"blank", 0x0000, shown, cell_part::single, false},
      {"space", 0x0020, shown, cell_part::single, false},
      {"control", 0x0007, shown, cell_part::single, false},
      {"reversed blank", 0x0000, reversed, cell_part::single, true},
      {"reversed glyph", a, reversed, cell_part::single, true},
      {"hidden glyph", a, hidden, cell_part::single, false},
      {"hidden reversed", 0x0000, hidden | attr_reverse, cell_part::single, false},
      {"left half", kana, shown, cell_part::left, true},
      {"right half", kana, shown, cell_part::right, true},
      {"lone half", kana, shown, cell_part::lone, false},
      {"reversed lone half", kana, reversed, cell_part::lone, true},
  };
  for (const cover_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(covers(c.word, c.attr, c.part), c.covers);
  }
}

// With the text display off, no cell covers the picture.
TEST_F(CellGlyphsTextCoversTest, NothingWhileTheTextDisplayIsOff) {
  display().text_display_on = 0;
  EXPECT_FALSE(covers(0x0041, attr_normal, cell_part::single));
  EXPECT_FALSE(covers(0x0000, attr_normal | attr_reverse, cell_part::single));
  EXPECT_FALSE(covers(sjis_to_cell(0x82A0), attr_normal, cell_part::right));
}

}  // namespace
}  // namespace tov::machine
