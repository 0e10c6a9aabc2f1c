// The sixel picture method: the image drawn first, text over it, drawn again when text goes.
#include <gtest/gtest.h>

#include <string>

#include "machine/present/picture_methods.h"
#include "platform/graphics.h"
#include "tests/support/picture_layer_fixture.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

TEST_F(PictureLayer, SixelIsDrawnFirstAndTextOverIt) {
  m::use_picture_layer(m::sixel_picture);
  paint_halves();
  print("\x1b[5;11HT");
  std::string bytes = draw();
  ASSERT_EQ(term.images.size(), 1u) << bytes.substr(0, 200);
  const std::string& sixel = term.images[0];
  // A sixel image of the 80 x 25 cells at 8 x 16 pixels (height in sixel
  // rows of 6), with the two colours of the picture in its palette.
  EXPECT_NE(sixel.find("q\"1;1;640;396"), std::string::npos) << sixel.substr(0, 80);
  EXPECT_NE(sixel.find(";2;0;0;100"), std::string::npos);
  EXPECT_NE(sixel.find(";2;100;0;0"), std::string::npos);
  EXPECT_LT(bytes.find("\x1b[1;1H"), bytes.find("\x1bP"));
  // After it, only the text cell is drawn: blank cells keep the pixels.
  EXPECT_EQ(term.cells_after_image.back(), 1);
  EXPECT_EQ(term.cells[4][10].glyph, "T");

  // More text over the image: no new image.
  print("\x1b[5;12HU");
  std::string more = draw();
  EXPECT_TRUE(term.images.empty()) << more;
  EXPECT_EQ(term.cells[4][11].glyph, "U");

  // Text gone from a cell: the image is drawn again, then the text left.
  print("\x1b[5;12H ");
  std::string gone = draw();
  ASSERT_EQ(term.images.size(), 1u);
  EXPECT_EQ(term.cells_after_image.back(), 1);
  EXPECT_TRUE(term.cells[4][10].written);
}

TEST_F(PictureLayer, SixelHiddenClearsThePixelsAndShownDrawsAgain) {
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
  EXPECT_EQ(frame(), "");
  run([] { show_graphics(); });
  draw();
  EXPECT_EQ(term.images.size(), 1u);
}

}  // namespace
}  // namespace tov::testing
