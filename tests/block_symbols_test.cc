// The block symbol encoder: the glyph and two colours a cell of 8 x 16
// pixels is drawn with, checked by drawing the result as a terminal draws
// block elements and against a search of every glyph and colour pair.
#include "machine/present/block_symbols.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/block_drawing.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

// The glyphs a cell may be drawn with: the space and the block elements of
// chafa's block symbols, which every terminal font has.
const std::set<std::string> drawn_glyphs = {
    " ",
    "\xe2\x96\x80",  // upper half
    "\xe2\x96\x81", "\xe2\x96\x82", "\xe2\x96\x83", "\xe2\x96\x85",
    "\xe2\x96\x86",  // lower eighths but the half and seven
    "\xe2\x96\x94",  // upper one eighth
    "\xe2\x96\x8a", "\xe2\x96\x8b", "\xe2\x96\x8d", "\xe2\x96\x8e",
    "\xe2\x96\x8f",  // left eighths but the half and seven
    "\xe2\x96\x90",  // right half
    "\xe2\x96\x95",  // right one eighth
    "\xe2\x96\x96", "\xe2\x96\x97", "\xe2\x96\x98", "\xe2\x96\x9d",  // quadrants
    "\xe2\x96\x9e",  // upper right and lower left
};

// Every glyph block_covers draws, for the search.
std::vector<std::string> every_block_glyph() {
  std::vector<std::string> glyphs = {" "};
  for (int last = 0x80; last <= 0x9F; ++last) {
    const std::string glyph = {'\xe2', '\x96', static_cast<char>(last)};
    bool known = false;
    block_covers(glyph, 0, 0, &known);
    if (known) glyphs.push_back(glyph);
  }
  return glyphs;
}

// A cell's pixels as colour numbers in a picture of stride bytes a row,
// with its palette.
struct test_cell {
  static constexpr int stride = 24;  // the cell at columns 8..15 of a wider picture
  std::array<uint8_t, stride * 16> picture{};
  std::array<uint32_t, 16> palette{};

  uint8_t& at(int x, int y) { return picture[y * stride + 8 + x]; }
  uint8_t at(int x, int y) const { return picture[y * stride + 8 + x]; }

  cell_pixels shown() const {
    cell_pixels out;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) out[y * 8 + x] = palette[at(x, y)];
    return out;
  }

  m::picture_cell encode() const {
    m::picture_cell cell{};
    m::encode_block_cell(&picture[8], stride, palette.data(), &cell);
    return cell;
  }
};

constexpr uint32_t colour_a = 0x112233, colour_b = 0xEEDDCC;

// A cell in colours 1 (colour_a) and 2 (colour_b): colour_b where in_b.
test_cell two_colour_cell(const std::function<bool(int, int)>& in_b) {
  test_cell cell;
  cell.palette[1] = colour_a;
  cell.palette[2] = colour_b;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) cell.at(x, y) = in_b(x, y) ? 2 : 1;
  return cell;
}

TEST(BlockSymbolsTest, CellsOfTwoColoursInABlockElementsShapeGetThatGlyphInTheirOwnColours) {
  struct pattern {
    const char* name;
    std::function<bool(int, int)> in_b;  // where colour_b stands
    const char* glyph;
    bool foreground_b;  // the glyph's foreground is colour_b (else colour_a)
  };
  const auto upper = [](int y) { return y < 8; };
  const auto left = [](int x) { return x < 4; };
  const pattern patterns[] = {
      {"one colour", [](int, int) { return false; }, " ", false},
      {"upper half", [&](int, int y) { return upper(y); }, "\xe2\x96\x80", true},
      {"lower half", [&](int, int y) { return !upper(y); }, "\xe2\x96\x80", false},
      {"left half", [&](int x, int) { return left(x); }, "\xe2\x96\x90", false},
      {"right half", [&](int x, int) { return !left(x); }, "\xe2\x96\x90", true},
      {"upper left quadrant", [&](int x, int y) { return left(x) && upper(y); }, "\xe2\x96\x98", true},
      {"upper right quadrant", [&](int x, int y) { return !left(x) && upper(y); }, "\xe2\x96\x9d", true},
      {"lower left quadrant", [&](int x, int y) { return left(x) && !upper(y); }, "\xe2\x96\x96", true},
      {"lower right quadrant", [&](int x, int y) { return !left(x) && !upper(y); }, "\xe2\x96\x97", true},
      {"all but the upper left", [&](int x, int y) { return !(left(x) && upper(y)); }, "\xe2\x96\x98", false},
      {"all but the lower right", [&](int x, int y) { return left(x) || upper(y); }, "\xe2\x96\x97", false},
      {"upper right and lower left", [&](int x, int y) { return left(x) != upper(y); }, "\xe2\x96\x9e", true},
      {"upper left and lower right", [&](int x, int y) { return left(x) == upper(y); }, "\xe2\x96\x9e", false},
      {"lower one eighth", [](int, int y) { return y >= 14; }, "\xe2\x96\x81", true},
      {"lower one quarter", [](int, int y) { return y >= 12; }, "\xe2\x96\x82", true},
      {"lower three eighths", [](int, int y) { return y >= 10; }, "\xe2\x96\x83", true},
      {"lower five eighths", [](int, int y) { return y >= 6; }, "\xe2\x96\x85", true},
      {"lower three quarters", [](int, int y) { return y >= 4; }, "\xe2\x96\x86", true},
      {"lower seven eighths", [](int, int y) { return y >= 2; }, "\xe2\x96\x94", false},
      {"upper one eighth", [](int, int y) { return y < 2; }, "\xe2\x96\x94", true},
      {"left one eighth", [](int x, int) { return x < 1; }, "\xe2\x96\x8f", true},
      {"left one quarter", [](int x, int) { return x < 2; }, "\xe2\x96\x8e", true},
      {"left three eighths", [](int x, int) { return x < 3; }, "\xe2\x96\x8d", true},
      {"left five eighths", [](int x, int) { return x < 5; }, "\xe2\x96\x8b", true},
      {"left three quarters", [](int x, int) { return x < 6; }, "\xe2\x96\x8a", true},
      {"left seven eighths", [](int x, int) { return x < 7; }, "\xe2\x96\x95", false},
      {"right one eighth", [](int x, int) { return x >= 7; }, "\xe2\x96\x95", true},
  };
  for (const pattern& p : patterns) {
    SCOPED_TRACE(p.name);
    const test_cell cell = two_colour_cell(p.in_b);
    const m::picture_cell look = cell.encode();
    EXPECT_EQ(std::string(look.glyph), p.glyph);
    if (std::string(p.glyph) == " ") {
      EXPECT_EQ(look.background, m::colour_rgb | colour_a);
    } else {
      EXPECT_EQ(look.foreground, m::colour_rgb | (p.foreground_b ? colour_b : colour_a));
      EXPECT_EQ(look.background, m::colour_rgb | (p.foreground_b ? colour_a : colour_b));
    }
    cell_pixels drawn;
    ASSERT_TRUE(draw_block_cell(look, &drawn));
    EXPECT_EQ(squared_error(drawn, cell.shown()), 0u);
  }
}

TEST(BlockSymbolsTest, EveryBlockElementsShapeIsDrawnExactly) {
  // Any block element's shape in two colours, the glyph and its inverse,
  // whichever glyph stands for it.
  for (const std::string& glyph : every_block_glyph()) {
    SCOPED_TRACE(glyph);
    const test_cell cell = two_colour_cell([&](int x, int y) {
      bool known = false;
      return block_covers(glyph, x, y, &known);
    });
    const m::picture_cell look = cell.encode();
    EXPECT_EQ(drawn_glyphs.count(look.glyph), 1u) << look.glyph;
    cell_pixels drawn;
    ASSERT_TRUE(draw_block_cell(look, &drawn));
    EXPECT_EQ(squared_error(drawn, cell.shown()), 0u);
  }
}

// The least squared error of any block element glyph in any two colours:
// those of the cell's palette, and the rounded mean colours of the pixels
// each side of the glyph covers (the best colours for that glyph).
uint64_t least_error(const test_cell& cell, const std::vector<std::string>& glyphs) {
  const cell_pixels shown = cell.shown();
  uint64_t least = UINT64_MAX;
  for (const std::string& glyph : glyphs) {
    std::vector<uint32_t> colours(cell.palette.begin(), cell.palette.end());
    // The rounded means of the two sides.
    std::array<uint32_t, 2> count{};
    std::array<std::array<uint32_t, 3>, 2> sum{};
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        bool known = false;
        const int side = block_covers(glyph, x, y, &known) ? 1 : 0;
        ++count[side];
        for (int channel = 0; channel < 3; ++channel)
          sum[side][channel] += shown[y * 8 + x] >> (16 - 8 * channel) & 0xFF;
      }
    }
    for (int side = 0; side < 2; ++side) {
      if (count[side] == 0) continue;
      uint32_t mean = 0;
      for (int channel = 0; channel < 3; ++channel)
        mean = mean << 8 | (2 * sum[side][channel] + count[side]) / (2 * count[side]);
      colours.push_back(mean);
    }
    for (uint32_t foreground : colours) {
      for (uint32_t background : colours) {
        m::picture_cell look{};
        std::snprintf(look.glyph, sizeof look.glyph, "%s", glyph.c_str());
        look.foreground = foreground;
        look.background = background;
        cell_pixels drawn;
        draw_block_cell(look, &drawn);
        const uint64_t error = squared_error(drawn, shown);
        if (error < least) least = error;
      }
    }
  }
  return least;
}

TEST(BlockSymbolsTest, CellsOfManyColoursGetTheLeastErrorOfAnyGlyphAndColours) {
  const std::vector<std::string> glyphs = every_block_glyph();
  uint32_t state = 2024;
  const auto random = [&](uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test_cell cell;
    // Random 4-bit levels, as the palette holds them; noise around the
    // cell that must not count.
    for (uint32_t& colour : cell.palette)
      colour = random(16) * 17 << 16 | random(16) * 17 << 8 | random(16) * 17;
    for (uint8_t& pixel : cell.picture) pixel = static_cast<uint8_t>(random(16));
    // Inside: a few colours; some cells a block shape with a sprinkling
    // of others, some noise.
    const int used = 3 + static_cast<int>(random(4));
    const std::string& shape = glyphs[random(static_cast<uint32_t>(glyphs.size()))];
    const bool noise = round % 3 == 0;
    std::set<int> colours;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        bool known = false;
        int colour = block_covers(shape, x, y, &known) ? 1 : 0;
        if (noise || random(8) == 0) colour = static_cast<int>(random(used));
        cell.at(x, y) = static_cast<uint8_t>(colour);
        colours.insert(colour);
      }
    }
    // A third colour at least.
    for (int colour = 0; colours.size() < 3; ++colour) {
      if (colours.count(colour)) continue;
      cell.at(0, 0) = cell.at(1, 0) = static_cast<uint8_t>(colour);
      colours.insert(colour);
    }
    const m::picture_cell look = cell.encode();
    EXPECT_EQ(drawn_glyphs.count(look.glyph), 1u) << look.glyph;
    EXPECT_EQ(look.foreground & 0xFF000000, m::colour_rgb);
    EXPECT_EQ(look.background & 0xFF000000, m::colour_rgb);
    cell_pixels drawn;
    ASSERT_TRUE(draw_block_cell(look, &drawn));
    EXPECT_EQ(squared_error(drawn, cell.shown()), least_error(cell, glyphs)) << look.glyph;
  }
}

}  // namespace
}  // namespace tov::testing
