// Block elements drawn as a terminal draws them in a cell of 8 x 16 pixels,
// from Unicode's definitions (U+2580..U+259F but the shades, and the space):
// for the tests of the block symbol encoder and the quality benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/present/picture_layer.h"

namespace tov::testing {

// A cell's pixels, row after row, as 0xRRGGBB.
using cell_pixels = std::array<uint32_t, 8 * 16>;

// Whether glyph (UTF-8) draws its foreground at x (0..7), y (0..15); false
// everywhere for a space. Sets *known false for a glyph it does not draw.
bool block_covers(const std::string& glyph, int x, int y, bool* known);

// The cell as drawn: its glyph's foreground and background colours (true
// colour). False for a glyph block_covers does not know.
bool draw_block_cell(const machine::picture_cell& cell, cell_pixels* out);

// The squared error between two cells, over every pixel's three channels.
uint64_t squared_error(const cell_pixels& a, const cell_pixels& b);

}  // namespace tov::testing
