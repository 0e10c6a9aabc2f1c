// Block elements drawn from their Unicode definitions, in 8 x 16 pixels.
#include "tests/support/block_drawing.h"

namespace tov::testing {

bool block_covers(const std::string& glyph, int x, int y, bool* known) {
  *known = true;
  if (glyph == " ") return false;
  // U+2580..U+259F are E2 96 80..9F in UTF-8.
  const uint8_t last = glyph.size() == 3 ? static_cast<uint8_t>(glyph[2]) : 0;
  if (glyph.size() != 3 || glyph[0] != '\xE2' || glyph[1] != '\x96' || last < 0x80 || last > 0x9F) {
    *known = false;
    return false;
  }
  const int code = 0x2580 + (last - 0x80);
  const bool left = x < 4, upper = y < 8;
  if (code == 0x2580) return upper;                                      // upper half
  if (code >= 0x2581 && code <= 0x2588) return y >= 16 - 2 * (code - 0x2580);  // lower eighths
  if (code >= 0x2589 && code <= 0x258F) return x < 8 - (code - 0x2588);  // left eighths
  switch (code) {
    case 0x2590: return !left;                                 // right half
    case 0x2594: return y < 2;                                 // upper one eighth
    case 0x2595: return x >= 7;                                // right one eighth
    case 0x2596: return left && !upper;                        // quadrant lower left
    case 0x2597: return !left && !upper;                       // quadrant lower right
    case 0x2598: return left && upper;                         // quadrant upper left
    case 0x2599: return left || !upper;                        // all but upper right
    case 0x259A: return left == upper;                         // upper left and lower right
    case 0x259B: return left || upper;                         // all but lower right
    case 0x259C: return !left || upper;                        // all but lower left
    case 0x259D: return !left && upper;                        // quadrant upper right
    case 0x259E: return left != upper;                         // upper right and lower left
    case 0x259F: return !left || !upper;                       // all but upper left
  }
  *known = false;
  return false;
}

bool draw_block_cell(const machine::picture_cell& cell, cell_pixels* out) {
  const std::string glyph = cell.glyph;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool known = false;
      const bool front = block_covers(glyph, x, y, &known);
      if (!known) return false;
      (*out)[y * 8 + x] = (front ? cell.foreground : cell.background) & 0xFFFFFF;
    }
  }
  return true;
}

uint64_t squared_error(const cell_pixels& a, const cell_pixels& b) {
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int64_t d = static_cast<int64_t>(a[i] >> shift & 0xFF) - (b[i] >> shift & 0xFF);
      sum += static_cast<uint64_t>(d * d);
    }
  }
  return sum;
}

}  // namespace tov::testing
