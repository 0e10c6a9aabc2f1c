// The symbols picture method: each blank cell drawn in the picture's true colours under the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/present/picture_methods.h"
#include "platform/graphics.h"
#include "tests/support/picture_layer_fixture.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

using PictureSymbolsTest = PictureLayer;

constexpr uint32_t rgb = m::colour_rgb;
constexpr uint32_t blue = rgb | 0x0000FF;
constexpr uint32_t red = rgb | 0xFF0000;
constexpr uint32_t grey = rgb | 0x777777;

TEST_F(PictureSymbolsTest, SymbolsFillBlankCellsAndTextStandsOnThePicture) {
  m::use_picture_layer(m::symbol_picture);
  paint_halves();
  print("\x1b[5;11HT\x1b[5;61HR");
  draw();
  EXPECT_TRUE(term.images.empty());
  // Every blank cell shows the picture's cell in true colour: the cell's
  // colour as background, and a space or block element over it.
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      const screen_cell& cell = term.cells[row][column];
      ASSERT_TRUE(cell.written);
      EXPECT_EQ(cell.background, column < 40 ? blue : red);
      if (row == 4 && (column == 10 || column == 60)) continue;
      EXPECT_TRUE(cell.glyph == " " || cell.glyph.rfind("\xe2\x96", 0) == 0) << cell.glyph;
    }
  }
  // A character in its colour on the picture's background.
  EXPECT_EQ(term.cells[4][10].glyph, "T");
  EXPECT_EQ(term.cells[4][10].foreground, 7u);
  EXPECT_EQ(term.cells[4][60].glyph, "R");
  EXPECT_EQ(term.cells[4][60].background, red);

  // A text change redraws that cell alone.
  print("\x1b[5;11HX");
  draw();
  int written = 0;
  for (auto& line : term.cells)
    for (auto& cell : line) written += cell.written;
  EXPECT_EQ(written, 1);
  EXPECT_EQ(term.cells[4][10].glyph, "X");
  EXPECT_EQ(term.cells[4][10].background, blue);

  // A reversed cell is filled with its own colour.
  print("\x1b[7;3H\x1b[32;7m \x1b[0m");
  draw();
  EXPECT_EQ(term.cells[6][2].background, 2u);  // ANSI green
}

TEST_F(PictureSymbolsTest, SymbolsGoWhenHiddenAndComeBackWhenShown) {
  m::use_picture_layer(m::symbol_picture);
  paint_halves();
  print("\x1b[1;1Hok");
  draw();
  run([] { hide_graphics(); });
  draw();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      EXPECT_EQ(term.cells[row][column].background, m::colour_black);
    }
  }
  EXPECT_EQ(term.cells[0][0].glyph, "o");
  run([] { show_graphics(); });
  draw();
  EXPECT_EQ(term.cells[10][10].background, blue);
  EXPECT_EQ(term.cells[0][0].background, blue);
}

TEST_F(PictureSymbolsTest, SymbolsShowTheTwoColoursOfACellSplitAcrossIt) {
  m::use_picture_layer(m::symbol_picture);
  fill(0, 639, 0, 399, 1);
  fill(0, 639, 8, 15, 8);  // the lower half of the first cell row grey
  draw();
  // An upper or lower half block with blue and grey as its two colours.
  const screen_cell& cell = term.cells[0][5];
  ASSERT_TRUE(cell.glyph == "\xe2\x96\x80" || cell.glyph == "\xe2\x96\x84") << cell.glyph;
  uint32_t top = cell.glyph == "\xe2\x96\x80" ? cell.foreground : cell.background;
  uint32_t bottom = cell.glyph == "\xe2\x96\x80" ? cell.background : cell.foreground;
  EXPECT_EQ(top, blue);
  EXPECT_EQ(bottom, grey);
}

TEST_F(PictureSymbolsTest, SymbolsDrawEachCellsShapeWithItsBlockElementInItsTwoColours) {
  m::use_picture_layer(m::symbol_picture);
  fill(0, 639, 0, 399, 1);
  // In the first cell row, one cell a shape in grey on the blue.
  struct shape {
    const char* name;
    int x0, x1, y0, y1;  // the grey pixels of the cell at column
    int column;
    const char* glyph;
    uint32_t foreground, background;
  };
  const shape shapes[] = {
      {"right half", 4, 7, 0, 15, 0, "\xe2\x96\x90", grey, blue},
      {"left half", 8, 11, 0, 15, 1, "\xe2\x96\x90", blue, grey},
      {"upper right quadrant", 20, 23, 0, 7, 2, "\xe2\x96\x9d", grey, blue},
      {"lower left quadrant", 24, 27, 8, 15, 3, "\xe2\x96\x96", grey, blue},
      {"lower one eighth", 32, 39, 14, 15, 4, "\xe2\x96\x81", grey, blue},
      {"left one eighth", 40, 40, 0, 15, 5, "\xe2\x96\x8f", grey, blue},
      {"lower seven eighths", 48, 55, 2, 15, 6, "\xe2\x96\x94", blue, grey},
  };
  for (const shape& s : shapes) fill(s.x0, s.x1, s.y0, s.y1, 8);
  draw();
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const screen_cell& cell = term.cells[0][s.column];
    EXPECT_EQ(cell.glyph, s.glyph);
    EXPECT_EQ(cell.foreground, s.foreground);
    EXPECT_EQ(cell.background, s.background);
  }
  // The cells beside them: spaces on the blue.
  EXPECT_EQ(term.cells[0][7].glyph, " ");
  EXPECT_EQ(term.cells[0][7].background, blue);
}

}  // namespace
}  // namespace tov::testing
