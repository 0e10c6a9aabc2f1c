// Fitting into 640 x 400: proportions kept, never enlarged, centred on black, reduced by averaging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loader/picture/fit.h"
#include "machine/pc98/graphics_hardware.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

using FitTest = LoaderTest;

// A picture smaller than the screen stands in its middle, unscaled, on a
// border of colour 0, which is black.
TEST_F(FitTest, SmallPictureIsCentredOnBlackColourZero) {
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
TEST_F(FitTest, TallAndWidePicturesKeepProportionsAndAreCentred) {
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
TEST_F(FitTest, ReductionAveragesFineDetail) {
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

// The fitter's own record (large: kept out of the stack).
fitted_picture out;

// One grey value a decoded pixel, for the fitter's unit tests.
using grey_painter = std::function<uint8_t(int x, int y)>;

// Feeds rows 0..rows-1 of a decoded_width x decoded_height picture (stored
// as source_width x source_height) through a fitter into out, each pixel
// grey as paint says, after filling out with a value that is no picture's.
void fit_grey(int source_width, int source_height, int decoded_width, int decoded_height, int rows,
              const grey_painter& paint) {
  out.rgb.fill(0xAB);
  picture_fitter fitter;
  fitter.begin(source_width, source_height, decoded_width, decoded_height, out);
  std::vector<uint8_t> row(static_cast<size_t>(decoded_width) * 3);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < decoded_width; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = paint(x, y);
    fitter.row(row.data());
  }
  fitter.finish();
}

// The red channel of out at a screen pixel (the others are checked alike
// where a test needs them).
int red_at(int x, int y) { return out.rgb[(y * screen_width + x) * 3]; }

// Screen pixels outside the picture's rectangle that are not black.
int lit_border_pixels() {
  int lit = 0;
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) {
      bool inside = x >= out.left && x < out.left + out.width && y >= out.top && y < out.top + out.height;
      const uint8_t* p = &out.rgb[(y * screen_width + x) * 3];
      if (!inside && (p[0] | p[1] | p[2])) ++lit;
    }
  return lit;
}

// The size on the screen: the picture's own when it fits, else the largest
// of its proportions that fits, rounded to the nearest pixel, never 0.
TEST(FitSizeTest, KeepsProportionsAndNeverEnlarges) {
  struct fit_case {
    int width, height;
    int fitted_width, fitted_height;
  };
  const fit_case cases[] = {
      {640, 400, 640, 400},   {100, 50, 100, 50},     {1, 1, 1, 1},
      {1280, 800, 640, 400},  {300, 900, 133, 400},   {1600, 400, 640, 160},
      {641, 400, 640, 399},   {640, 401, 638, 400},   {4000, 3000, 533, 400},
      {65535, 1, 640, 1},     {1, 65535, 1, 400},     {1000, 1, 640, 1},
      {1000, 337, 640, 216},  {1007, 1500, 269, 400},  // 215.7 and 268.5 rounded
  };
  for (const fit_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    int w = -1, h = -1;
    fit_size(c.width, c.height, w, h);
    EXPECT_EQ(w, c.fitted_width);
    EXPECT_EQ(h, c.fitted_height);
  }
}

// The JPEG decoding scale: the smallest n/8 whose decoded size still
// covers the fitted size, so that the fitter only ever reduces.
TEST(FitSizeTest, JpegScaleIsTheSmallestThatCoversTheFittedSize) {
  struct scale_case {
    int width, height, numerator;
  };
  const scale_case cases[] = {
      {640, 400, 8},  {100, 50, 8},   {1280, 800, 4}, {1600, 400, 4},
      {4000, 3000, 2}, {2000, 1500, 3}, {5120, 3200, 1}, {1200, 750, 5},
      {1000, 3192, 2},  // 1/8 covers the fitted width, 125, but not the height
  };
  for (const scale_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(jpeg_scale_numerator(c.width, c.height), c.numerator);
  }
}

// The picture's rectangle is centred (odd margins put the extra pixel right
// and below), and everything around it is black however out was before.
TEST(FitPictureFitterTest, RectangleIsCentredOnABlackBorder) {
  struct place_case {
    int source_width, source_height, decoded_width, decoded_height;
    int left, top, width, height;
  };
  const place_case cases[] = {
      {3, 2, 3, 2, 318, 199, 3, 2},
      {640, 400, 640, 400, 0, 0, 640, 400},
      {300, 900, 300, 900, 253, 0, 133, 400},
      {1600, 400, 800, 200, 0, 120, 640, 160},   // decoded at half size
      {4000, 3000, 1000, 750, 53, 0, 533, 400},  // decoded at a quarter
      {2000, 1000, 500, 250, 70, 75, 500, 250},  // decoded too small: not enlarged
  };
  for (const place_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source_width) + " x " + std::to_string(c.source_height));
    fit_grey(c.source_width, c.source_height, c.decoded_width, c.decoded_height, c.decoded_height,
             [](int, int) { return uint8_t{200}; });
    EXPECT_EQ(out.left, c.left);
    EXPECT_EQ(out.top, c.top);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(lit_border_pixels(), 0);
    EXPECT_EQ(red_at(c.left, c.top), 200);
    EXPECT_EQ(red_at(c.left + c.width - 1, c.top + c.height - 1), 200);
  }
}

// A picture that fits is copied pixel for pixel, every channel.
TEST(FitPictureFitterTest, PictureThatFitsIsCopiedUnchanged) {
  out.rgb.fill(0xAB);
  picture_fitter fitter;
  fitter.begin(3, 2, 3, 2, out);
  const uint8_t rows[2][9] = {{1, 2, 3, 40, 50, 60, 255, 0, 128}, {7, 8, 9, 0, 0, 0, 250, 251, 252}};
  fitter.row(rows[0]);
  fitter.row(rows[1]);
  fitter.finish();
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 9; ++i) {
      SCOPED_TRACE("row " + std::to_string(y) + " byte " + std::to_string(i));
      EXPECT_EQ(out.rgb[((199 + y) * screen_width + 318) * 3 + i], rows[y][i]);
    }
}

// Reduction is by area: each screen pixel is the rounded mean of what it
// covers, a decoded pixel split between two screen pixels by its overlap.
TEST(FitPictureFitterTest, ReductionIsTheMeanOfTheAreaCovered) {
  struct average_case {
    const char* what;
    int width, height;  // decoded as stored, fitted to 640 x 400
    grey_painter paint;
    int left_pixel, right_pixel;  // fitted pixels 0 and 1 of every row
  };
  const average_case cases[] = {
      // 2:1, each screen pixel the mean of 2 x 2: 255 * 3 / 4 = 191.25.
      {"2:1 three of four lit", 1280, 800, [](int x, int y) { return uint8_t((x % 2 || y % 2) ? 255 : 0); }, 191, 191},
      // 255 * 2 / 4 = 127.5 rounds up.
      {"2:1 half lit", 1280, 800, [](int x, int) { return uint8_t(x % 2 ? 255 : 0); }, 128, 128},
      // 3:2, pixel 0 covers decoded 0 and half of 1, pixel 1 the other half
      // of 1 and 2: lit 0 gives 255 / 1.5 = 170 and 0.
      {"3:2 first of three lit", 960, 600, [](int x, int) { return uint8_t(x % 3 == 0 ? 255 : 0); }, 170, 0},
      {"3:2 middle of three lit", 960, 600, [](int x, int) { return uint8_t(x % 3 == 1 ? 255 : 0); }, 85, 85},
      // Down as across: lit rows 0 of every 3, columns 0 of every 3:
      // 255 / 1.5 / 1.5 = 113.3 in the first pixel of even rows.
      {"3:2 both ways", 960, 600, [](int x, int y) { return uint8_t(x % 3 == 0 && y % 3 == 0 ? 255 : 0); }, 113, 0},
  };
  for (const average_case& c : cases) {
    SCOPED_TRACE(c.what);
    fit_grey(c.width, c.height, c.width, c.height, c.height, c.paint);
    ASSERT_EQ(out.width, 640);
    ASSERT_EQ(out.height, 400);
    for (int y : {0, 2, 198, 398})
      for (int x : {0, 2, 320, 638}) {
        SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(red_at(x, y), c.left_pixel);
        EXPECT_EQ(red_at(x + 1, y), c.right_pixel);
      }
  }
}

// Every fitted pixel of pictures of noise, reduced by every kind of ratio
// (whole, just above 1, not whole, very large, one way only, decoded
// larger than the fitted size), is the rounded mean of the area it covers,
// worked out here from its definition pixel by pixel.
TEST(FitPictureFitterTest, EveryPixelIsTheRoundedMeanOfItsArea) {
  struct size_case {
    int source_width, source_height, decoded_width, decoded_height;
  };
  const size_case cases[] = {
      {1280, 800, 1280, 800}, {641, 401, 641, 401}, {1000, 750, 1000, 750}, {4000, 3000, 1000, 750},
      {2001, 1301, 2001, 1301}, {6007, 397, 6007, 397}, {300, 1999, 300, 1999}, {640, 401, 640, 401},
      {1600, 400, 800, 200}, {659, 1203, 659, 1203},
  };
  uint32_t seed = 99;
  auto noise = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 23);
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.decoded_width) + " x " + std::to_string(c.decoded_height));
    const int w = c.decoded_width, h = c.decoded_height;
    std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3);
    for (uint8_t& byte : picture) byte = noise();
    picture_fitter fitter;
    fitter.begin(c.source_width, c.source_height, w, h, out);
    for (int y = 0; y < h; ++y) fitter.row(&picture[static_cast<size_t>(y) * w * 3]);
    fitter.finish();
    // Fitted pixel x covers decoded [x * w / ow, (x + 1) * w / ow), in
    // units of 1 / ow of a decoded pixel; the same down.
    const int ow = out.width, oh = out.height;
    int wrong = 0;
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x)
        for (int channel = 0; channel < 3; ++channel) {
          uint64_t total = 0;
          for (int j = static_cast<int>(int64_t{y} * h / oh); j <= (int64_t{y + 1} * h - 1) / oh; ++j) {
            const int64_t down = std::min<int64_t>(int64_t{j + 1} * oh, int64_t{y + 1} * h) -
                                 std::max<int64_t>(int64_t{j} * oh, int64_t{y} * h);
            for (int i = static_cast<int>(int64_t{x} * w / ow); i <= (int64_t{x + 1} * w - 1) / ow; ++i) {
              const int64_t across = std::min<int64_t>(int64_t{i + 1} * ow, int64_t{x + 1} * w) -
                                     std::max<int64_t>(int64_t{i} * ow, int64_t{x} * w);
              total += static_cast<uint64_t>(down * across) * picture[(static_cast<size_t>(j) * w + i) * 3 + channel];
            }
          }
          const uint64_t weight = uint64_t(w) * uint64_t(h);
          const int expected = static_cast<int>((total + weight / 2) / weight);
          const int got = out.rgb[((out.top + y) * screen_width + out.left + x) * 3 + channel];
          if (got != expected && ++wrong <= 3)
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << channel << ": " << got << " not " << expected;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(lit_border_pixels(), 0);
  }
}

// A picture cut short keeps the rows that came, and the rows that never
// came are black; rows beyond the picture's height change nothing.
TEST(FitPictureFitterTest, RowsThatNeverCameAreBlackAndExtraRowsAreIgnored) {
  fit_grey(4, 6, 4, 6, 2, [](int, int) { return uint8_t{90}; });
  const int left = 318, top = 197;
  for (int y = 0; y < 6; ++y) {
    SCOPED_TRACE("row " + std::to_string(y));
    EXPECT_EQ(red_at(left, top + y), y < 2 ? 90 : 0);
    EXPECT_EQ(red_at(left + 3, top + y), y < 2 ? 90 : 0);
  }
  EXPECT_EQ(lit_border_pixels(), 0);

  fit_grey(4, 6, 4, 6, 9, [](int, int y) { return uint8_t(y < 6 ? 90 : 250); });
  for (int y = 0; y < 6; ++y) EXPECT_EQ(red_at(left, top + y), 90) << "row " << y;
  EXPECT_EQ(lit_border_pixels(), 0);
}

}  // namespace
}  // namespace tov::testing
