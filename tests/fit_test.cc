// Fitting into 640 x 400: proportions kept, never enlarged, centred on black, reduced by averaging.
#include <gtest/gtest.h>

#include <string>

#include "machine/pc98/graphics_hardware.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

// A picture smaller than the screen stands in its middle, unscaled, on a
// border of colour 0, which is black.
TEST_F(LoaderTest, SmallPictureIsCentredOnBlackColourZero) {
  write_bmp("small.bmp", 100, 50, [](int, int) { return rgb{v(12), v(4), v(8)}; }, 24);
  ASSERT_EQ(show("small.bmp"), load_ok) << reason;
  // (640 - 100) / 2 = 270, (400 - 50) / 2 = 175.
  const int left = 270, top = 175;
  struct probe {
    int x, y;
    bool picture;
  };
  const probe probes[] = {{0, 0, false},         {left - 1, top, false},     {left, top, true},
                          {left + 99, top + 49, true}, {left + 100, top + 49, false}, {left, top - 1, false},
                          {left + 50, top + 50, false}, {639, 399, false}};
  for (const probe& p : probes) {
    SCOPED_TRACE("pixel " + std::to_string(p.x) + "," + std::to_string(p.y));
    if (p.picture) {
      EXPECT_EQ(seen(p.x, p.y), word_of(12, 4, 8));
    } else {
      EXPECT_EQ(machine::pixel_colour(p.x, p.y), 0);
      EXPECT_EQ(seen(p.x, p.y), 0);
    }
  }
}

// A tall and a wide picture keep their proportions: the long side fills the
// screen, the other is scaled alike and centred between black bands of
// colour 0; the halves of the picture stay where they were.
TEST_F(LoaderTest, TallAndWidePicturesKeepProportionsAndAreCentred) {
  const rgb red{v(15), 0, 0}, blue{0, 0, v(15)};
  // 300 x 900 -> 133 x 400 at x 253; top half red, bottom half blue.
  write_png("tall.png", 300, 900, [&](int, int y) { return y < 450 ? red : blue; });
  ASSERT_EQ(show("tall.png"), load_ok) << reason;
  EXPECT_EQ(fitted.width, 133);
  EXPECT_EQ(fitted.height, 400);
  for (int y : {0, 199, 200, 399}) {
    SCOPED_TRACE("tall, row " + std::to_string(y));
    uint16_t inside = y < 200 ? word_of(15, 0, 0) : word_of(0, 0, 15);
    EXPECT_EQ(machine::pixel_colour(252, y), 0);
    EXPECT_EQ(seen(253, y), inside);
    EXPECT_EQ(seen(319, y), inside);
    EXPECT_EQ(seen(385, y), inside);
    EXPECT_EQ(machine::pixel_colour(386, y), 0);
  }
  EXPECT_EQ(seen(0, 0), 0);

  // 1600 x 400 -> 640 x 160 at y 120; left half red, right half blue. As a
  // JPEG it is decoded at half size, the smallest that covers 640 x 160.
  write_jpeg("wide.jpg", 1600, 400, [&](int x, int) { return x < 800 ? red : blue; }, 100);
  ASSERT_EQ(show("wide.jpg"), load_ok) << reason;
  EXPECT_EQ(report.decoded_width, 800);
  EXPECT_EQ(report.decoded_height, 200);
  EXPECT_EQ(fitted.width, 640);
  EXPECT_EQ(fitted.height, 160);
  for (int x : {0, 300, 340, 639}) {
    SCOPED_TRACE("wide, column " + std::to_string(x));
    uint16_t inside = x < 320 ? word_of(15, 0, 0) : word_of(0, 0, 15);
    EXPECT_EQ(machine::pixel_colour(x, 119), 0);
    EXPECT_EQ(seen(x, 120), inside);
    EXPECT_EQ(seen(x, 200), inside);
    EXPECT_EQ(seen(x, 279), inside);
    EXPECT_EQ(machine::pixel_colour(x, 280), 0);
  }
}

// Reduction averages: a fine pattern of black and white pixels, halved,
// becomes mid grey, never black or white.
TEST_F(LoaderTest, ReductionAveragesFineDetail) {
  write_png("checker.png", 1280, 800, [](int x, int y) {
    uint8_t c = (x + y) % 2 ? 255 : 0;
    return rgb{c, c, c};
  });
  ASSERT_EQ(show("checker.png"), load_ok) << reason;
  for (int y : {0, 100, 399})
    for (int x : {0, 320, 639}) {
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      uint16_t w = seen(x, y);
      int r = (w >> 4) & 0x0F, g = (w >> 8) & 0x0F, b = w & 0x0F;
      EXPECT_GE(r, 6);
      EXPECT_LE(r, 9);
      EXPECT_EQ(r, g);
      EXPECT_EQ(r, b);
    }
}

}  // namespace
}  // namespace tov::testing
