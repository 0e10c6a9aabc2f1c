// What takes the picture off the terminal on a way out without a last frame
// (an ending signal, a stop): for each method, the cells that show the
// picture (block symbols, sixel pixels, characters on the picture's colour)
// erased in the terminal's colours, the text on black left standing, and
// kitty's image deleted by its id; nothing once the picture is gone.
#include <gtest/gtest.h>

#include <string>

#include "machine/present/picture_methods.h"
#include "machine/present/presenter.h"
#include "platform/graphics.h"
#include "tests/support/picture_layer_fixture.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

using PictureRemovalTest = PictureLayer;

// The erasure of every cell of rows from to to - 1 (1-based rows), the pen
// reset first.
std::string rows_erased(int from, int to) {
  std::string out = "\x1b[0m";
  for (int row = from; row < to; ++row) out += "\x1b[" + std::to_string(row) + ";1H\x1b[80X";
  return out;
}

TEST_F(PictureRemovalTest, EachMethodTakesOffWhatItShowed) {
  const std::string kitty_deleted = "\x1b_Ga=d,d=I,i=9801,q=2\x1b\\";
  const struct {
    const m::picture_method* method;
    std::string removal;
  } cases[] = {
      // Block symbols: every cell of the screen is a cell of the picture
      // (the black border's too), the text over it stands on its colour.
      {&m::symbol_picture, rows_erased(1, 26)},
      // sixel: the image covers the 80 x 25 cells, the text replaced its
      // pixels on the picture's colour.
      {&m::sixel_picture, rows_erased(1, 26)},
      // kitty: the cells are black under the image; the image goes by its id.
      {&m::kitty_picture, kitty_deleted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method->name);
    m::use_picture_layer(*c.method);
    m::presenter_invalidate();
    term = terminal_model{};
    fill(0, 639, 0, 399, 0);
    fill(80, 559, 40, 359, 1);
    print("\x1b[1;1H\x1b[2K\x1b[3;11HTEXT");
    draw();
    EXPECT_EQ(m::presenter_picture_removal(), c.removal);
    // On the terminal: no cell is left in the picture's colours.
    term.feed(m::presenter_picture_removal());
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column) {
        const uint32_t bg = term.cells[row][column].background;
        ASSERT_TRUE(bg == m::colour_default || !(bg & m::colour_rgb)) << row << "," << column;
      }
    // Hidden and drawn: the cells are black again, nothing of the picture
    // is on the cells; kitty keeps its image until the end.
    run([] { hide_graphics(); });
    draw();
    EXPECT_EQ(m::presenter_picture_removal(), c.method == &m::kitty_picture ? kitty_deleted : "");
    run([] { show_graphics(); });
    draw();
    EXPECT_EQ(m::presenter_picture_removal(), c.removal);
    // The last frame took it all: nothing is left to take off.
    m::presenter_final_frame();
    EXPECT_EQ(m::presenter_picture_removal(), "");
  }
}

// Text that does not stand on the picture stays: a reversed bar and the
// characters on black where symbols show only part of the screen (a
// 24-row terminal shows rows 2 to 25 while the cursor is on row 25).
TEST_F(PictureRemovalTest, SymbolsOnPartOfTheRowsEraseOnlyThoseCells) {
  m::use_picture_layer(m::symbol_picture);
  m::presenter_resize(80, 24);
  paint_halves();
  print("\x1b[2;1H\x1b[46m BAR \x1b[37m\x1b[25;1H");
  draw();
  // Row 2 of the screen is the terminal's first: its five reversed cells
  // stay, the rest of the row is erased.
  std::string expected = "\x1b[0m\x1b[1;6H\x1b[75X";
  for (int row = 2; row <= 24; ++row) expected += "\x1b[" + std::to_string(row) + ";1H\x1b[80X";
  EXPECT_EQ(m::presenter_picture_removal(), expected);
}

}  // namespace
}  // namespace tov::testing
