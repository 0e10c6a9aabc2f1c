// The sixel picture method: the image in exactly the picture's colours at
// its own rows (and at the terminal's cell size), drawn first with text
// over it, drawn again when text goes.
#include <gtest/gtest.h>

#include <string>

#include "machine/present/picture_methods.h"
#include "machine/present/presenter.h"
#include "platform/graphics.h"
#include "tests/support/picture_layer_fixture.h"
#include "tests/support/sixel_image.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

using PictureSixelTest = PictureLayer;

// The one image of the frame last fed to the terminal model, decoded; not
// ok when the frame held another number of images.
sixel_image only_image(const terminal_model& term) {
  if (term.images.size() == 1) return decode_sixel(term.images[0]);
  sixel_image none;
  none.error = std::to_string(term.images.size()) + " images";
  return none;
}

// The picture's 16 colours, one a stripe of 40 pixels, each palette entry
// its own colour: the image holds exactly 16 registers of those colours and
// 400 rows (not cut to the 396 of whole six-pixel bands), each pixel in its
// stripe's colour.
TEST_F(PictureSixelTest, SixelHoldsExactlyThePicturesColoursAtItsOwnRows) {
  m::use_picture_layer(m::sixel_picture);
  for (int n = 0; n < 16; ++n) {
    fill(40 * n, 40 * n + 39, 0, 399, n);
    set_palette(n, static_cast<uint16_t>(n << 8 | (15 - n) << 4 | (n * 7) % 16));
  }
  std::string bytes = draw();
  sixel_image image = only_image(term);
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.declared_width, 640);
  EXPECT_EQ(image.declared_height, 400);
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 400);
  ASSERT_EQ(image.registers.size(), 16u);
  for (int n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(image.registers[n], sixel_percents(shown_colour(40 * n, 0)));
    for (int y = 0; y < 400; y += 7)
      for (int x = 40 * n; x < 40 * n + 40; ++x) ASSERT_EQ(image.at(x, y), n) << x << "," << y;
  }
  EXPECT_LT(bytes.find("\x1b[?80h\x1b[1;1H"), bytes.find("\x1bP"));
}

// Noise in 16 colours, as a dithered photograph leaves them: every pixel of
// the image comes out in its own colour, whatever the encoder's runs.
TEST_F(PictureSixelTest, SixelPaintsEveryPixelOfABusyPictureInItsColour) {
  m::use_picture_layer(m::sixel_picture);
  paint_noise();
  draw();
  sixel_image image = only_image(term);
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  EXPECT_EQ(image.registers.size(), 16u);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const int reg = image.at(x, y);
      ASSERT_GE(reg, 0) << x << "," << y;
      ASSERT_EQ(image.registers[reg], sixel_percents(shown_colour(x, y))) << x << "," << y;
    }
}

// At the cell size the terminal reported (9 x 18) the image covers its 80 x
// 25 cells, 720 x 450, every pixel the nearest of the picture's; on a
// 24-row terminal showing rows 2 to 25 it holds those rows only.
TEST_F(PictureSixelTest, SixelAtTheReportedCellSizeAndTheRowsShown) {
  m::use_picture_layer(m::sixel_picture);
  m::presenter_set_cell_pixels(9, 18);
  paint_noise();
  draw();
  sixel_image image = only_image(term);
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 450);
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 720; ++x)
      ASSERT_EQ(image.registers[image.at(x, y)],
                sixel_percents(shown_colour((2 * x + 1) * 640 / 1440, (2 * y + 1) * 400 / 900)))
          << x << "," << y;

  m::presenter_resize(80, 24);
  print("\x1b[25;1H");
  draw();
  image = only_image(term);
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 432);
  for (int y = 0; y < 432; y += 5)
    for (int x = 0; x < 720; x += 3)
      ASSERT_EQ(image.registers[image.at(x, y)],
                sixel_percents(shown_colour((2 * x + 1) * 640 / 1440, (2 * (y + 18) + 1) * 400 / 900)))
          << x << "," << y;
}

TEST_F(PictureSixelTest, SixelIsDrawnFirstAndTextOverIt) {
  m::use_picture_layer(m::sixel_picture);
  paint_halves();
  print("\x1b[5;11HT");
  std::string bytes = draw();
  ASSERT_EQ(term.images.size(), 1u) << bytes.substr(0, 200);
  EXPECT_LT(bytes.find("\x1b[1;1H"), bytes.find("\x1bP"));
  // After it, only the text cell is drawn: blank cells keep the pixels. The
  // character stands on the picture's colour under it.
  EXPECT_EQ(term.cells_after_image.back(), 1);
  EXPECT_EQ(term.cells[4][10].glyph, "T");
  EXPECT_EQ(term.cells[4][10].background, m::colour_rgb | 0x0000FF);

  // More text over the image: no new image.
  print("\x1b[5;12HU");
  std::string more = draw();
  EXPECT_TRUE(term.images.empty()) << more;
  EXPECT_EQ(term.cells[4][11].glyph, "U");

  // Text gone from a cell: the image is drawn again (the same bytes), then
  // the text left.
  print("\x1b[5;12H ");
  std::string gone = draw();
  ASSERT_EQ(term.images.size(), 1u);
  EXPECT_EQ(gone.substr(gone.find("\x1bP"), bytes.find("\x1b\\", bytes.find("\x1bP")) - bytes.find("\x1bP")),
            bytes.substr(bytes.find("\x1bP"), bytes.find("\x1b\\", bytes.find("\x1bP")) - bytes.find("\x1bP")));
  EXPECT_EQ(term.cells_after_image.back(), 1);
  EXPECT_TRUE(term.cells[4][10].written);
}

TEST_F(PictureSixelTest, SixelHiddenClearsThePixelsAndShownDrawsAgain) {
  m::use_picture_layer(m::sixel_picture);
  paint_halves();
  print("\x1b[1;1Hab");
  draw();
  run([] { hide_graphics(); });
  std::string hidden = draw();
  EXPECT_TRUE(term.images.empty());
  EXPECT_NE(hidden.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(term.cells[0][0].glyph, "a");  // the text drawn again after the clear
  EXPECT_EQ(term.cells[0][1].glyph, "b");
  EXPECT_EQ(term.cells[0][0].background, m::colour_black);
  EXPECT_EQ(term.cells[12][40].background, m::colour_black);
  EXPECT_EQ(frame(), "");
  run([] { show_graphics(); });
  draw();
  EXPECT_EQ(term.images.size(), 1u);

  // The last frame clears it off and leaves the text in the terminal's
  // colours around it.
  term.feed(m::presenter_final_frame());
  EXPECT_TRUE(term.images.empty());
  EXPECT_EQ(term.cells[0][0].glyph, "a");
  EXPECT_EQ(term.cells[12][40].background, m::colour_default);
}

// xterm draws no band of six pixel rows that starts below the top of its
// last text row (the last ten pixel rows of an 80 x 25 window of 16-pixel
// cells stay empty): told so, the image stops above the terminal's last
// row whenever the picture reaches it, and that row's cells show the
// picture as block symbols, a character there on its cell's colour; where
// the terminal has rows below the screen the image is whole.
TEST_F(PictureSixelTest, SixelStopsAboveTheLastRowOfATerminalThatClipsIt) {
  m::use_picture_layer(m::sixel_picture);
  m::sixel_set_last_row_clipped(true);
  paint_halves();
  const struct {
    const char* what;
    int columns, rows;
    const char* cursor;
    int image_height;
    int symbol_row;  // the terminal's row of symbols, -1 none
  } views[] = {
      {"80 x 25", 80, 25, "\x1b[1;1H", 384, 24},
      {"80 x 24, rows 1 to 24", 80, 24, "\x1b[1;1H", 368, 23},
      {"80 x 24, rows 2 to 25", 80, 24, "\x1b[25;1H", 368, 23},
      {"100 x 30", 100, 30, "\x1b[1;1H", 400, -1},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.what);
    m::presenter_resize(v.columns, v.rows);
    term = terminal_model{};
    print(std::string("\x1b[25;2HR") + v.cursor);
    draw();
    const sixel_image image = only_image(term);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.declared_height, v.image_height);
    EXPECT_EQ(image.height, v.image_height);
    if (v.symbol_row < 0) continue;
    // The row of symbols: every blank cell a block cell of the picture's
    // colours (blue left, red right), the character on its cell's colour.
    for (int column = 0; column < 80; ++column) {
      const screen_cell& cell = term.cells[v.symbol_row][column];
      ASSERT_TRUE(cell.written) << column;
      ASSERT_EQ(cell.background, m::colour_rgb | (column < 40 ? 0x0000FFu : 0xFF0000u)) << column;
    }
    if (std::string(v.cursor) == "\x1b[25;1H") {
      EXPECT_EQ(term.cells[v.symbol_row][1].glyph, "R");  // screen row 25 is the terminal's last
    }
  }
  // A terminal that does not clip: the image is whole at 80 x 25.
  m::sixel_set_last_row_clipped(false);
  m::presenter_resize(80, 25);
  draw();
  const sixel_image whole = only_image(term);
  ASSERT_TRUE(whole.ok) << whole.error;
  EXPECT_EQ(whole.height, 400);
}

}  // namespace
}  // namespace tov::testing
