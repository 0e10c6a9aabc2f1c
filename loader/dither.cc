// Floyd-Steinberg error diffusion into a palette of at most 16 colours,
// the nearest colour looked up in a table over 5 bits a channel made for
// the palette (the error each choice leaves is passed on, so the table's
// coarseness does not show).
#include "loader/dither.h"

#include <algorithm>

namespace tov::loader {

namespace {

constexpr int lookup_bits = 5;
constexpr int lookup_shift = 8 - lookup_bits;

// Palette index of the nearest colour for each cell of 5 bits a channel.
std::array<uint8_t, 1 << (3 * lookup_bits)> nearest;

// The error passed on, red, green, blue for each pixel of this row and the
// next, in sixteenths, with a spare pixel at either end.
std::array<int32_t, (screen_width + 2) * 3> errors_a, errors_b;

// Fills the lookup table for the palette: each cell's middle to the colour
// of least weighted distance.
void build_lookup(const chosen_palette& palette) {
  constexpr int cells = 1 << lookup_bits;
  constexpr int half = 1 << (lookup_shift - 1);
  for (int r = 0; r < cells; ++r)
    for (int g = 0; g < cells; ++g)
      for (int b = 0; b < cells; ++b) {
        int cr = r << lookup_shift | half, cg = g << lookup_shift | half, cb = b << lookup_shift | half;
        int best = 0, best_distance = 1 << 30;
        for (int k = 0; k < palette.count; ++k) {
          const palette_colour& p = palette.colours[k];
          int dr = cr - p.r, dg = cg - p.g, db = cb - p.b;
          int d = weight_red * dr * dr + weight_green * dg * dg + weight_blue * db * db;
          if (d < best_distance) {
            best_distance = d;
            best = k;
          }
        }
        nearest[(r << (2 * lookup_bits)) | (g << lookup_bits) | b] = static_cast<uint8_t>(best);
      }
}

}  // namespace

void dither_picture(const fitted_picture& picture, const chosen_palette& palette,
                    const std::array<uint8_t, max_colours>& number,
                    std::array<uint8_t, screen_pixels>& colours) {
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0 || palette.count <= 0) return;
  build_lookup(palette);
  errors_a.fill(0);
  errors_b.fill(0);
  int32_t* this_row = errors_a.data();
  int32_t* next_row = errors_b.data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = picture.rgb.data() + ((picture.top + y) * screen_width + picture.left) * 3;
    uint8_t* dst = colours.data() + (picture.top + y) * screen_width + picture.left;
    // Left to right on even rows, right to left on odd ones.
    const int step = (y & 1) ? -1 : 1;
    int x = (y & 1) ? w - 1 : 0;
    for (int i = 0; i < w; ++i, x += step) {
      int32_t* here = this_row + (x + 1) * 3;
      int32_t* ahead = here + step * 3;
      int32_t* below = next_row + (x + 1) * 3;
      int value[3];
      for (int c = 0; c < 3; ++c) value[c] = std::clamp(src[x * 3 + c] + ((here[c] + 8) >> 4), 0, 255);
      int k = nearest[(value[0] >> lookup_shift) << (2 * lookup_bits) | (value[1] >> lookup_shift) << lookup_bits |
                      value[2] >> lookup_shift];
      const palette_colour& p = palette.colours[k];
      const int error[3] = {value[0] - p.r, value[1] - p.g, value[2] - p.b};
      for (int c = 0; c < 3; ++c) {
        ahead[c] += error[c] * 7;
        below[c - step * 3] += error[c] * 3;
        below[c] += error[c] * 5;
        below[c + step * 3] += error[c];
      }
      dst[x] = number[k];
    }
    std::swap(this_row, next_row);
    std::fill(next_row, next_row + (w + 2) * 3, 0);
  }
}

}  // namespace tov::loader
