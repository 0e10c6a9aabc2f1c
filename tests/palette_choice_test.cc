// Palette choice: up to 16 colours on 4-bit levels, exact for pictures of few colours, black kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "loader/colours/palette_choice.h"
#include "tests/support/fitted_painter.h"

namespace tov::loader {
namespace {

// The picture (large: kept out of the stack).
fitted_picture picture;

using testing::colour;
using testing::colour_painter;

// Makes picture a width x height rectangle on the black border.
void paint(int width, int height, const colour_painter& paint_pixel) {
  testing::paint_fitted(picture, width, height, paint_pixel);
}

// The chosen colours as a set.
std::set<colour> colours_of(const chosen_palette& chosen) {
  std::set<colour> all;
  for (int i = 0; i < chosen.count; ++i) all.insert({chosen.colours[i].r, chosen.colours[i].g, chosen.colours[i].b});
  return all;
}

// Colour k of a set of distinct colours on 4-bit levels (multiples of 17).
colour level_colour(int k) { return {17 * (k % 4) * 5, 17 * (k / 4) * 4, 17 * (15 - k)}; }

// A picture of at most 16 colours that the palette shows exactly gets
// exactly those colours, however few pixels each covers and in whatever
// pattern (every pixel counts: a checker of two neighbouring levels, as
// pictures of 16 colours mix their shades, and a lone pixel on the full
// screen).
TEST(PaletteChoiceTest, FewExactColoursComeBackExactly) {
  struct few_case {
    const char* what;
    int width, height, colour_count;
    colour_painter paint;
  };
  const few_case cases[] = {
      {"one colour", 640, 400, 1, [](int, int) { return level_colour(5); }},
      {"two colours", 640, 400, 2, [](int x, int) { return level_colour(x < 600 ? 3 : 9); }},
      {"sixteen stripes", 640, 400, 16, [](int x, int) { return level_colour(x / 40); }},
      {"sixteen, one of them a single pixel", 64, 64, 16,
       [](int x, int y) { return x == 10 && y == 20 ? level_colour(15) : level_colour((x / 4) % 15); }},
      {"black and white", 320, 200, 2, [](int x, int y) { return (x + y) % 2 ? colour{255, 255, 255} : colour{0, 0, 0}; }},
      {"lines in every fourth column", 640, 400, 2, [](int x, int) { return level_colour(x % 4 == 1 ? 7 : 2); }},
      {"checker of neighbouring levels", 640, 400, 2,
       [](int x, int y) { return (x + y) % 2 ? colour{136, 136, 136} : colour{153, 153, 153}; }},
      {"a lone pixel on the full screen", 640, 400, 3,
       [](int x, int y) { return x == 2 && y == 5 ? level_colour(12) : level_colour(x < 320 ? 4 : 8); }},
  };
  for (const few_case& c : cases) {
    SCOPED_TRACE(c.what);
    paint(c.width, c.height, c.paint);
    std::set<colour> painted;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) painted.insert(c.paint(x, y));
    ASSERT_EQ(painted.size(), static_cast<size_t>(c.colour_count));
    chosen_palette chosen;
    choose_palette(picture, 16, false, chosen);
    EXPECT_EQ(chosen.count, c.colour_count);
    EXPECT_EQ(colours_of(chosen), painted);
  }
}

// More colours than the limit: never more than the limit, every one on
// 4-bit levels, none twice.
TEST(PaletteChoiceTest, ManyColoursStayWithinTheLimitOnFourBitLevels) {
  paint(640, 400, [](int x, int y) { return colour{x * 255 / 639, y * 255 / 399, (x + y) % 256}; });
  for (int limit : {2, 8, 15, 16}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    chosen_palette chosen;
    choose_palette(picture, limit, false, chosen);
    EXPECT_EQ(chosen.count, limit);
    EXPECT_EQ(colours_of(chosen).size(), static_cast<size_t>(chosen.count));
    for (int i = 0; i < chosen.count; ++i) {
      const palette_colour& p = chosen.colours[i];
      EXPECT_EQ(p.r % 17 + p.g % 17 + p.b % 17, 0) << i;
    }
  }
}

// With keep_black, black is the first colour whether the picture holds it
// or not, and the picture's own colours still fit beside it.
TEST(PaletteChoiceTest, KeptBlackComesFirst) {
  paint(300, 200, [](int x, int) { return level_colour(1 + x / 20); });  // 15 colours, none black
  chosen_palette chosen;
  choose_palette(picture, 16, true, chosen);
  ASSERT_EQ(chosen.count, 16);
  EXPECT_EQ(chosen.colours[0].r + chosen.colours[0].g + chosen.colours[0].b, 0);
  std::set<colour> expected = {{0, 0, 0}};
  for (int k = 1; k <= 15; ++k) expected.insert(level_colour(k));
  EXPECT_EQ(colours_of(chosen), expected);

  choose_palette(picture, 16, false, chosen);
  EXPECT_EQ(colours_of(chosen).count({0, 0, 0}), 0u);
}

// Two colours that round to the same levels come back as one.
TEST(PaletteChoiceTest, ColoursOnTheSameLevelsAreKeptOnce) {
  paint(200, 100, [](int x, int) { return x < 100 ? colour{95, 95, 95} : colour{103, 103, 103}; });
  chosen_palette chosen;
  choose_palette(picture, 16, false, chosen);
  EXPECT_EQ(chosen.count, 1);
  EXPECT_EQ(colours_of(chosen), (std::set<colour>{{102, 102, 102}}));
}

}  // namespace
}  // namespace tov::loader
