// Dithering into the chosen colours: palette colours stay exact, mixes keep their tone, border kept.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <tuple>

#include "loader/colours/dither.h"
#include "tests/support/fitted_painter.h"

namespace tov::loader {
namespace {

using testing::colour;
using testing::paint_fitted;

// The stage's records (large: kept out of the stack).
fitted_picture picture;
std::array<uint8_t, screen_pixels> numbers;

// A number nothing writes, to tell pixels left alone.
constexpr uint8_t untouched = 0xEE;

chosen_palette palette_of(std::initializer_list<palette_colour> colours) {
  chosen_palette palette{};
  for (const palette_colour& c : colours) palette.colours[palette.count++] = c;
  return palette;
}

// Dithers picture into palette, each colour k written as number[k].
void dither(const chosen_palette& palette, const std::array<uint8_t, max_colours>& number) {
  numbers.fill(untouched);
  dither_picture(picture, palette, number, numbers);
}

// A picture made only of palette colours comes out pixel for pixel in
// their numbers, with no dither noise, in any pattern; the border is left
// as it was.
TEST(DitherTest, PaletteColoursComeOutExactly) {
  const chosen_palette palette = palette_of({{0, 0, 0}, {255, 255, 255}, {17, 34, 51}, {204, 0, 85}, {0, 153, 0}});
  const std::array<uint8_t, max_colours> number = {9, 3, 14, 0, 6};
  struct exact_case {
    const char* what;
    int width, height;
    testing::colour_painter paint;  // colour index k painted at x, y
  };
  const exact_case cases[] = {
      {"checks of single pixels", 640, 400, [](int x, int y) { return colour{(x + y) % 2 ? 1 : 3, 0, 0}; }},
      {"stripes and blocks", 640, 400, [](int x, int y) { return colour{(x / 3 + y / 50) % 5, 0, 0}; }},
      {"on a border", 300, 150, [](int x, int y) { return colour{(x * 7 + y * 3) % 5, 0, 0}; }},
  };
  for (const exact_case& c : cases) {
    SCOPED_TRACE(c.what);
    paint_fitted(picture, c.width, c.height, [&](int x, int y) {
      const palette_colour& p = palette.colours[std::get<0>(c.paint(x, y))];
      return colour{p.r, p.g, p.b};
    });
    dither(palette, number);
    int wrong = 0, border_written = 0;
    for (int y = 0; y < screen_height; ++y)
      for (int x = 0; x < screen_width; ++x) {
        const int px = x - picture.left, py = y - picture.top;
        const uint8_t got = numbers[y * screen_width + x];
        if (px < 0 || py < 0 || px >= c.width || py >= c.height)
          border_written += got != untouched;
        else
          wrong += got != number[std::get<0>(c.paint(px, py))];
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(border_written, 0);
  }
}

// Between black and white, every 16 x 16 block of a ramp shows on average
// the grey it was, within a few levels, down the whole screen (across the
// strips it is dithered in), and only the two colours' numbers are used.
// The few levels are 9: with one sixteenth of each error not passed on, a
// block near either end, whose errors are all of one sign, keeps a little
// less of its tone than the 8 that passing all of it keeps.
TEST(DitherTest, MixesKeepTheToneOfEveryBlock) {
  const chosen_palette palette = palette_of({{0, 0, 0}, {255, 255, 255}});
  const std::array<uint8_t, max_colours> number = {4, 11};
  paint_fitted(picture, 640, 400, [](int x, int) { return colour{x * 255 / 639, x * 255 / 639, x * 255 / 639}; });
  dither(palette, number);
  std::set<int> used(numbers.begin(), numbers.end());
  EXPECT_EQ(used, (std::set<int>{4, 11}));
  for (int by = 0; by < screen_height; by += 16)
    for (int bx = 0; bx < screen_width; bx += 16) {
      double shown = 0, painted = 0;
      for (int y = by; y < by + 16; ++y)
        for (int x = bx; x < bx + 16; ++x) {
          shown += numbers[y * screen_width + x] == 11 ? 255 : 0;
          painted += x * 255 / 639;
        }
      const double off = std::abs(shown - painted) / 256;
      EXPECT_LE(off, 9) << "block at " << bx << "," << by;
    }
}

}  // namespace
}  // namespace tov::loader
