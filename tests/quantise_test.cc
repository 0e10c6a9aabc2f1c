// Colour choice: colour 0 the darkest or the black border, numbers within the limit, ramps on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "loader/colours/quantise.h"
#include "machine/pc98/graphics_hardware.h"
#include "tests/support/fitted_painter.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

using QuantiseLoaderTest = LoaderTest;

// A smooth ramp of colours without black is shown in the 15 palette
// colours besides black (colour 0, kept for black), and its ends keep their
// order (dark left, light right).
TEST_F(QuantiseLoaderTest, GradientUsesTheFifteenColoursBesidesBlack) {
  write_png("ramp.png", 640, 400, [](int x, int y) {
    return rgb{static_cast<uint8_t>(x * 255 / 639), static_cast<uint8_t>(y * 255 / 399), static_cast<uint8_t>(255 - x * 255 / 639)};
  });
  ASSERT_EQ(show("ramp.png"), load_ok) << reason;
  std::set<int> numbers;
  std::set<uint16_t> levels;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      numbers.insert(machine::pixel_colour(x, y));
      levels.insert(seen(x, y));
    }
  EXPECT_EQ(numbers.size(), 15u);
  EXPECT_EQ(levels.size(), 15u);
  EXPECT_EQ(numbers.count(0), 0u);
  EXPECT_EQ(machine::colour_levels(0), 0);
  auto red_of = [](uint16_t w) { return (w >> 4) & 0x0F; };
  auto blue_of = [](uint16_t w) { return w & 0x0F; };
  EXPECT_LE(red_of(seen(0, 200)), 3);
  EXPECT_GE(blue_of(seen(0, 200)), 12);
  EXPECT_GE(red_of(seen(639, 200)), 12);
  EXPECT_LE(blue_of(seen(639, 200)), 3);
}

// On an 8-colour machine the picture is made of 8 colours and still looks
// like itself: over every 16 x 16 block, the mean of what is shown is
// within 1.5 levels of the mean of the picture.
TEST_F(QuantiseLoaderTest, EightColourMachineShowsThePictureInEightColours) {
  rebuild(machine::machine_options{false});
  auto level_of = [](int x) { return x * 15.0 / 639; };
  write_png("ramp.png", 640, 400, [&](int x, int) {
    uint8_t c = static_cast<uint8_t>(x * 255 / 639);
    return rgb{c, c, static_cast<uint8_t>(255 - c)};
  });
  ASSERT_EQ(show("ramp.png"), load_ok) << reason;
  std::set<uint16_t> levels;
  for (int by = 0; by < 400; by += 16)
    for (int bx = 0; bx < 640; bx += 16) {
      double r = 0, b = 0, want_r = 0, want_b = 0;
      for (int y = by; y < by + 16; ++y)
        for (int x = bx; x < bx + 16; ++x) {
          uint16_t w = seen(x, y);
          levels.insert(w);
          r += (w >> 4) & 0x0F;
          b += w & 0x0F;
          want_r += level_of(x);
          want_b += 15 - level_of(x);
        }
      SCOPED_TRACE("block at " + std::to_string(bx) + "," + std::to_string(by));
      EXPECT_NEAR(r / 256, want_r / 256, 1.5);
      EXPECT_NEAR(b / 256, want_b / 256, 1.5);
    }
  EXPECT_LE(levels.size(), 8u);
}

// The colour choice's own records (large: kept out of the stack).
fitted_picture painted;
indexed_picture numbered;

// The palette word of an 8-bit colour on 4-bit levels.
uint16_t word_of_colour(const colour& c) {
  return word_of(std::get<0>(c) / 17, std::get<1>(c) / 17, std::get<2>(c) / 17);
}

// Quantises painted into numbered with the given limit.
void quantise(int limit) { quantise_picture(painted, limit, numbered); }

// Colour 0 is black also for a picture without a border and without black
// (TOV's hiding of the picture makes palette entry 0 black), and a picture
// of few exact colours keeps each pixel's colour, none of them colour 0.
TEST(QuantiseTest, ColourZeroIsBlackAndEveryPixelKeepsItsColour) {
  const colour stripes[4] = {{170, 170, 170}, {34, 17, 17}, {0, 0, 153}, {255, 85, 0}};
  paint_fitted(painted, 640, 400, [&](int x, int) { return stripes[x / 160]; });
  quantise(16);
  EXPECT_EQ(numbered.colour_count, 5);
  EXPECT_EQ(numbered.palette[0], 0);
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 640; ++x) {
      const int number = numbered.colours[y * screen_width + x];
      ASSERT_GT(number, 0) << x << "," << y;
      ASSERT_LT(number, 5) << x << "," << y;
      ASSERT_EQ(numbered.palette[number], word_of_colour(stripes[x / 160])) << x << "," << y;
    }
}

// A picture with a border: colour 0 is black and the border's colour, and
// the picture's own colours, none of them black, take the other numbers.
TEST(QuantiseTest, BorderIsBlackColourZero) {
  const colour stripes[3] = {{255, 255, 255}, {102, 204, 51}, {136, 0, 68}};
  paint_fitted(painted, 300, 200, [&](int x, int) { return stripes[x / 100]; });
  quantise(16);
  EXPECT_EQ(numbered.colour_count, 4);
  EXPECT_EQ(numbered.palette[0], 0);
  int border_not_zero = 0, picture_zero = 0, picture_wrong = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const int number = numbered.colours[y * screen_width + x];
      const bool inside = x >= 170 && x < 470 && y >= 100 && y < 300;
      if (!inside) {
        border_not_zero += number != 0;
      } else {
        picture_zero += number == 0;
        picture_wrong += numbered.palette[number] != word_of_colour(stripes[(x - 170) / 100]);
      }
    }
  EXPECT_EQ(border_not_zero, 0);
  EXPECT_EQ(picture_zero, 0);
  EXPECT_EQ(picture_wrong, 0);
}

// A gradient between four vivid corners (red, yellow, blue, white) keeps
// them: over each corner's 16 x 16 block the mean of what is shown is
// within 2 levels of the picture's mean there in every channel, so the
// colours chosen reach out to the picture's extremes and not only to the
// means of its parts (which left the blue corner 2.6 levels short).
TEST(QuantiseTest, GradientKeepsItsVividCorners) {
  auto mix = [](int a, int b, int c, int d, int x, int y) {
    return ((a * (639 - x) + b * x) * (399 - y) + (c * (639 - x) + d * x) * y) / (639 * 399);
  };
  paint_fitted(painted, 640, 400, [&](int x, int y) {
    return colour{mix(255, 255, 0, 255, x, y), mix(0, 255, 0, 255, x, y), mix(0, 0, 255, 255, x, y)};
  });
  quantise(16);
  for (int corner = 0; corner < 4; ++corner) {
    const int x0 = corner % 2 ? 640 - 16 : 0, y0 = corner / 2 ? 400 - 16 : 0;
    SCOPED_TRACE("corner at " + std::to_string(x0) + "," + std::to_string(y0));
    double shown[3] = {0, 0, 0}, want[3] = {0, 0, 0};
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + 16; ++x) {
        const uint16_t w = numbered.palette[numbered.colours[y * screen_width + x]];
        shown[0] += (w >> 4) & 0x0F;
        shown[1] += (w >> 8) & 0x0F;
        shown[2] += w & 0x0F;
        const colour c = fitted_at(painted, x, y);
        want[0] += std::get<0>(c) / 17.0;
        want[1] += std::get<1>(c) / 17.0;
        want[2] += std::get<2>(c) / 17.0;
      }
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[c] / 256, want[c] / 256, 2.0) << "channel " << c;
  }
}

// However many colours a picture has, no pixel gets a number beyond the
// limit (an 8-colour machine has no fourth plane to show them) and the
// entries beyond the colours in use are black.
TEST(QuantiseTest, NumbersStayBelowTheLimit) {
  for (int limit : {16, 8})
    for (int width : {640, 500}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + ", width " + std::to_string(width));
      paint_fitted(painted, width, 400, [](int x, int y) { return colour{x * 255 / 639, y * 255 / 399, (x * y) % 256}; });
      quantise(limit);
      EXPECT_GE(numbered.colour_count, 2);
      EXPECT_LE(numbered.colour_count, limit);
      EXPECT_LT(*std::max_element(numbered.colours.begin(), numbered.colours.end()), numbered.colour_count);
      for (int entry = numbered.colour_count; entry < max_colours; ++entry) EXPECT_EQ(numbered.palette[entry], 0) << entry;
    }
}

}  // namespace
}  // namespace tov::testing
