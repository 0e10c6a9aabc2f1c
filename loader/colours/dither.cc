// Floyd-Steinberg error diffusion into a palette of at most 16 colours,
// the nearest colour looked up in a table over 5 bits a channel filled for
// the palette as the picture reaches its cells (the error each choice
// leaves is passed on, so the table's coarseness does not show). The
// picture is dithered in strips of rows on the loader's workers; each strip
// but the first starts a few rows above its own, so that the error it
// passes on is settled where its rows begin and no seam shows.
#include "loader/colours/dither.h"

#include <algorithm>
#include <atomic>

#include "loader/picture/workers.h"

namespace tov::loader {

namespace {

constexpr int lookup_bits = 5;
constexpr int lookup_shift = 8 - lookup_bits;

// The most strips, the fewest rows worth a strip of their own, and the
// rows a strip dithers above its own to settle the error.
constexpr int max_strips = 8;
constexpr int min_strip_rows = 48;
constexpr int settling_rows = 8;

// Marks a cell of the lookup table not yet looked up.
constexpr uint8_t unknown = 0xFF;

// What one strip works with: the error passed down (red, green, blue for
// each pixel of a row, in sixteenths, with a spare pixel at either end):
// what the row above left and what this row leaves, in turn.
struct strip {
  std::array<int32_t, (screen_width + 2) * 3> errors_a, errors_b;
};
std::array<strip, max_strips> strips;

// The palette index of the nearest colour for each cell of 5 bits a
// channel, shared by the strips: a cell is looked up once, whichever
// strip reaches it first (two that reach it at once write the same
// index).
using lookup_table = std::array<uint8_t, 1 << (3 * lookup_bits)>;
lookup_table nearest;

// The palette the lookup tables are filled for.
const chosen_palette* lookup_palette = nullptr;

// The palette index of the colour of least weighted distance from the
// middle of a cell, found the first time the cell is asked for (a picture
// reaches only some of the cells).
[[gnu::noinline]] uint8_t look_up(lookup_table& table, int cell) {
  constexpr int half = 1 << (lookup_shift - 1);
  const int r = (cell >> (2 * lookup_bits)) << lookup_shift | half;
  const int g = ((cell >> lookup_bits) & ((1 << lookup_bits) - 1)) << lookup_shift | half;
  const int b = (cell & ((1 << lookup_bits) - 1)) << lookup_shift | half;
  int best = 0, best_distance = 1 << 30;
  for (int k = 0; k < lookup_palette->count; ++k) {
    const palette_colour& p = lookup_palette->colours[k];
    int dr = r - p.r, dg = g - p.g, db = b - p.b;
    int d = weight_red * dr * dr + weight_green * dg * dg + weight_blue * db * db;
    if (d < best_distance) {
      best_distance = d;
      best = k;
    }
  }
  std::atomic_ref<uint8_t>(table[cell]).store(static_cast<uint8_t>(best), std::memory_order_relaxed);
  return static_cast<uint8_t>(best);
}

// The cell's palette index: from the table, once it is known.
inline uint8_t nearest_of(lookup_table& table, int cell) {
  const uint8_t seen = std::atomic_ref<uint8_t>(table[cell]).load(std::memory_order_relaxed);
  return seen != unknown ? seen : look_up(table, cell);
}

// Dithers one row in the direction step (+1 or -1): errors_in holds what
// the row above passed down (sixteenths, one spare pixel at either end);
// errors_out gets what this row passes down, every entry written.
template <int step>
void dither_row(const uint8_t* src, uint8_t* dst, int w, const chosen_palette& palette,
                const std::array<uint8_t, max_colours>& number, lookup_table& table,
                const int32_t* errors_in, int32_t* errors_out) {
  int x = step > 0 ? 0 : w - 1;
  int ahead[3] = {0, 0, 0};  // from the pixel before, 7/16
  int behind[3] = {0, 0, 0};  // gathered for the pixel below the one before
  int under[3] = {0, 0, 0};   // gathered for the pixel below this one
  for (int i = 0; i < w; ++i, x += step) {
    const int32_t* in = errors_in + (x + 1) * 3;
    int32_t* out = errors_out + (x + 1) * 3;
    const uint8_t* px = src + x * 3;
    int value[3];
    for (int c = 0; c < 3; ++c) value[c] = std::clamp(px[c] + ((in[c] + ahead[c] + 8) >> 4), 0, 255);
    int k = nearest_of(table, (value[0] >> lookup_shift) << (2 * lookup_bits) | (value[1] >> lookup_shift) << lookup_bits |
                       value[2] >> lookup_shift);
    const palette_colour& p = palette.colours[k];
    const int error[3] = {value[0] - p.r, value[1] - p.g, value[2] - p.b};
    for (int c = 0; c < 3; ++c) {
      ahead[c] = error[c] * 7;
      out[c - step * 3] = behind[c] + error[c] * 3;
      behind[c] = under[c] + error[c] * 5;
      under[c] = error[c];
    }
    dst[x] = number[k];
  }
  // x is one past the row's last pixel now.
  int32_t* last = errors_out + (x - step + 1) * 3;
  for (int c = 0; c < 3; ++c) {
    last[c] = behind[c];
    last[c + step * 3] = under[c];
  }
}

// Dithers rows from..to of the picture's rectangle on strip number n,
// starting settling rows above from (from the top row at the most) and
// writing the colours of rows from..to only.
void dither_rows(const fitted_picture& picture, const chosen_palette& palette,
                 const std::array<uint8_t, max_colours>& number, std::array<uint8_t, screen_pixels>& colours,
                 int n, int from, int to) {
  strip& st = strips[n];
  st.errors_a.fill(0);
  int32_t* errors_in = st.errors_a.data();
  int32_t* errors_out = st.errors_b.data();
  std::array<uint8_t, screen_width> unused;
  const int w = picture.width;
  for (int y = std::max(0, from - settling_rows); y < to; ++y) {
    const uint8_t* src = picture.rgb.data() + ((picture.top + y) * screen_width + picture.left) * 3;
    uint8_t* dst = y < from ? unused.data() : colours.data() + (picture.top + y) * screen_width + picture.left;
    // Left to right on even rows, right to left on odd ones.
    if (y & 1)
      dither_row<-1>(src, dst, w, palette, number, nearest, errors_in, errors_out);
    else
      dither_row<1>(src, dst, w, palette, number, nearest, errors_in, errors_out);
    std::swap(errors_in, errors_out);
  }
}

}  // namespace

void dither_picture(const fitted_picture& picture, const chosen_palette& palette,
                    const std::array<uint8_t, max_colours>& number,
                    std::array<uint8_t, screen_pixels>& colours) {
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0 || palette.count <= 0) return;
  lookup_palette = &palette;
  nearest.fill(unknown);
  // As many strips on one processor as on many: the picture does not
  // depend on the machine.
  const int count = std::clamp(h / min_strip_rows, 1, max_strips);
  if (count > 1) start_workers(count);
  run_on_workers(count, [&](int n) {
    dither_rows(picture, palette, number, colours, n, h * n / count, h * (n + 1) / count);
  });
}

}  // namespace tov::loader
