// The picture layer with no method: the picture in graphics memory is not shown at all; the cells stay black.
#include <gtest/gtest.h>

#include <string>

#include "machine/present/picture_layer.h"
#include "tests/support/picture_layer_fixture.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

using PictureLayerTest = PictureLayer;

TEST_F(PictureLayerTest, NoneShowsNoPicture) {
  m::use_picture_layer(m::no_picture);
  paint_halves();
  print("\x1b[1;1Hok");
  std::string bytes = draw();
  EXPECT_TRUE(term.images.empty());
  EXPECT_EQ(bytes.find(";2;"), std::string::npos) << bytes;
  EXPECT_EQ(term.cells[3][3].background, m::colour_black);
  EXPECT_EQ(term.cells[0][0].background, m::colour_black);
}

}  // namespace
}  // namespace tov::testing
