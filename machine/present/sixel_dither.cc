// Floyd-Steinberg error diffusion into up to 256 registers, with two
// changes that suit sixel. Seven eighths of each error is passed on, not
// all of it: the pattern is calmer and the picture no farther from the
// photograph once the eye (or a blur of a pixel) takes it in. And a pixel
// keeps the colour of the pixel before it in its row, or of the one above
// it in its band of six rows, where that colour is nearly as near as the
// nearest (the error passed on makes up for it): a colour's sixels then
// run long, and a photograph's sixel image takes two thirds to nine tenths
// of the bytes. The nearest register is looked up in a table over 5 bits a
// channel, filled as the picture reaches its cells (the error passed on
// makes up for the table's steps).
#include "machine/present/sixel_dither.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tov::machine {

namespace {

constexpr int lookup_bits = 5;
constexpr int lookup_shift = 8 - lookup_bits;

// Marks a cell of the lookup table not yet looked up.
constexpr uint16_t unknown = 0xFFFF;

// The share of an error passed on, in sixteenths, and the four parts of
// it (Floyd and Steinberg's 7, 3, 5 and 1 sixteenths) in 256ths.
constexpr int passed_on = 14;
constexpr int to_ahead = 7 * passed_on, to_behind = 3 * passed_on, to_under = 5 * passed_on,
              to_beyond = 1 * passed_on;

// How much farther (squared distance) a neighbour's colour may be than the
// nearest colour and still be kept.
constexpr int keep_margin = 144;

// The rows of a sixel band.
constexpr int band_rows = 6;

std::array<uint16_t, 1 << (3 * lookup_bits)> nearest;

// The squared distance of a colour from register k.
inline int distance(const int* value, const sixel_palette& palette, int k) {
  const uint32_t p = palette.colours[k];
  const int dr = value[0] - static_cast<int>(p >> 16 & 0xFF), dg = value[1] - static_cast<int>(p >> 8 & 0xFF),
            db = value[2] - static_cast<int>(p & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// The register for a colour: the nearest by the table, or a neighbour's
// (before, above; -1 none) where that is within keep_margin of it.
[[gnu::always_inline]] inline int register_for(const int* value, const sixel_palette& palette, const nearest_colour& search, int before,
                        int above) {
  constexpr int half = 1 << (lookup_shift - 1);
  const int cell = (value[0] >> lookup_shift) << (2 * lookup_bits) | (value[1] >> lookup_shift) << lookup_bits |
                   value[2] >> lookup_shift;
  int k = nearest[cell];
  if (k == unknown) {
    constexpr int low = ~(2 * half - 1);
    k = search.find((value[0] & low) | half, (value[1] & low) | half, (value[2] & low) | half, before);
    nearest[cell] = static_cast<uint16_t>(k);
  }
  if (before == k || above == k) return k;
  const int limit = distance(value, palette, k) + keep_margin;
  if (above >= 0 && distance(value, palette, above) <= limit) return above;
  if (before >= 0 && distance(value, palette, before) <= limit) return before;
  return k;
}

// Dithers one row in the direction step (+1 or -1): errors_in holds what
// the row above passed down (256ths, one spare pixel at either end);
// errors_out gets what this row passes down, every entry written. above:
// the row above in the same band, or null.
template <int step>
void dither_row(const uint8_t* src, uint8_t* dst, const uint8_t* above, int w, const sixel_palette& palette,
                const nearest_colour& search, const int32_t* errors_in, int32_t* errors_out) {
  int x = step > 0 ? 0 : w - 1;
  int before = -1;
  int ahead[3] = {0, 0, 0};   // from the pixel before
  int behind[3] = {0, 0, 0};  // gathered for the pixel below the one before
  int under[3] = {0, 0, 0};   // gathered for the pixel below this one
  for (int i = 0; i < w; ++i, x += step) {
    const int32_t* in = errors_in + (x + 1) * 3;
    int32_t* out = errors_out + (x + 1) * 3;
    const uint8_t* px = src + x * 3;
    int value[3];
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) value[c] = std::clamp(px[c] + ((in[c] + ahead[c] + 128) >> 8), 0, 255);
    const int k = register_for(value, palette, search, before, above ? above[x] : -1);
    const uint32_t p = palette.colours[k];
    const int channel[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                            static_cast<int>(p & 0xFF)};
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
      const int error = value[c] - channel[c];
      ahead[c] = error * to_ahead;
      out[c - step * 3] = behind[c] + error * to_behind;
      behind[c] = under[c] + error * to_under;
      under[c] = error * to_beyond;
    }
    dst[x] = static_cast<uint8_t>(k);
    before = k;
  }
  // x is one past the row's last pixel now.
  int32_t* last = errors_out + (x - step + 1) * 3;
  for (int c = 0; c < 3; ++c) {
    last[c] = behind[c];
    last[c + step * 3] = under[c];
  }
}

}  // namespace

void dither_sixel_picture(const uint8_t* rgb, int width, int height, int stride, const sixel_palette& palette,
                          uint8_t* out) {
  if (width <= 0 || height <= 0 || palette.count <= 0) return;
  nearest.fill(unknown);
  const nearest_colour search(palette);
  std::vector<int32_t> errors_a(static_cast<size_t>(width + 2) * 3, 0), errors_b(errors_a.size(), 0);
  int32_t* errors_in = errors_a.data();
  int32_t* errors_out = errors_b.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgb + static_cast<size_t>(y) * stride;
    uint8_t* dst = out + static_cast<size_t>(y) * width;
    const uint8_t* above = y % band_rows ? dst - width : nullptr;
    // Left to right on even rows, right to left on odd ones.
    if (y & 1)
      dither_row<-1>(src, dst, above, width, palette, search, errors_in, errors_out);
    else
      dither_row<1>(src, dst, above, width, palette, search, errors_in, errors_out);
    std::swap(errors_in, errors_out);
  }
}

}  // namespace tov::machine
