// A JPEG's Exif orientation: the picture shown upright, fitted and decoded as it stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

using ExifOrientationTest = LoaderTest;

// A photograph taken turned is shown upright: stored 400 x 300 with its
// left half red and right half blue, its Exif orientation says how it
// stands, and the picture is fitted and centred as it stands.
TEST_F(ExifOrientationTest, JpegExifOrientationIsShownUpright) {
  const rgb red{v(15), 0, 0}, blue{0, 0, v(15)};
  painter paint = [&](int x, int) { return x < 200 ? red : blue; };
  const uint16_t r = word_of(15, 0, 0), b = word_of(0, 0, 15);
  struct turned {
    int orientation;
    bool big_endian;
    bool upright_tall;            // stands 300 x 400 instead of 400 x 300
    uint16_t first, second;       // upper or left half, then the other half
  };
  const turned cases[] = {
      {1, false, false, r, b}, {2, false, false, b, r}, {3, true, false, b, r},
      {6, false, true, r, b},  {6, true, true, r, b},   {8, false, true, b, r},
  };
  for (const turned& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (c.big_endian ? " MM" : " II"));
    write_jpeg("turned.jpg", 400, 300, paint, 100, false, exif_block(c.orientation, c.big_endian));
    ASSERT_EQ(show("turned.jpg"), load_ok) << reason;
    if (c.upright_tall) {
      // 300 x 400 at x 170: red above, blue below (or the other way).
      EXPECT_EQ(seen(169, 100), 0);
      EXPECT_EQ(seen(170, 100), c.first);
      EXPECT_EQ(seen(469, 100), c.first);
      EXPECT_EQ(seen(470, 100), 0);
      EXPECT_EQ(seen(320, 190), c.first);
      EXPECT_EQ(seen(320, 210), c.second);
      EXPECT_EQ(seen(320, 399), c.second);
    } else {
      // 400 x 300 at 120, 50: red left, blue right (or the other way).
      EXPECT_EQ(seen(119, 200), 0);
      EXPECT_EQ(seen(120, 200), c.first);
      EXPECT_EQ(seen(310, 200), c.first);
      EXPECT_EQ(seen(330, 200), c.second);
      EXPECT_EQ(seen(519, 200), c.second);
      EXPECT_EQ(seen(520, 200), 0);
      EXPECT_EQ(seen(320, 49), 0);
    }
  }
  // Turned and large: the scale is chosen for the upright size. Stored
  // 2000 x 1500, upright 1500 x 2000 fitted to 300 x 400; 2/8 covers it.
  write_jpeg("big.jpg", 2000, 1500, paint, 90, false, exif_block(6, false));
  ASSERT_EQ(show("big.jpg"), load_ok) << reason;
  EXPECT_EQ(report.decoded_width, 500);
  EXPECT_EQ(report.decoded_height, 375);
  EXPECT_EQ(fitted.width, 300);
  EXPECT_EQ(fitted.height, 400);
}

}  // namespace
}  // namespace tov::testing
