// Floyd-Steinberg error diffusion (fifteen sixteenths of each error passed
// on) into a palette of at most 16 colours, the nearest colour looked up in
// a table over 5 bits a channel filled for the palette as the picture
// reaches its cells (the error each choice leaves is passed on, so the
// table's coarseness does not show). The
// picture is dithered in strips of rows on the loader's workers; each strip
// but the first starts a few rows above its own, so that the error it
// passes on is settled where its rows begin and no seam shows. Where the
// processors are fewer than the strips, a thread dithers two strips at
// once, pixel for pixel in turn.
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

// The share of each error passed on, in sixteenths: all of it makes a
// noisier pattern and a picture no nearer once the eye takes the pattern
// in (the colour benchmark's blurred error), less leaves flat steps.
constexpr int passed_on = 15;

// Marks a cell of the lookup table not yet looked up.
constexpr uint8_t unknown = 0xFF;

// What one strip works with: the error passed down (red, green, blue for
// each pixel of a row, in 256ths, with a spare pixel at either end):
// what the row above left and what this row leaves, in turn; and its rows.
struct strip {
  std::array<int32_t, (screen_width + 2) * 3> errors_a, errors_b;
  std::array<uint8_t, screen_width> unused;  // where the settling rows go
  int32_t* errors_in;
  int32_t* errors_out;
  int y, from, to;  // the row now, the first row written, one past the last
};
std::array<strip, max_strips> strips;

// The row being dithered: where it reads and writes, which way it runs and
// what it carries from pixel to pixel (kept in registers while it runs).
struct row_walk {
  const uint8_t* src;
  uint8_t* dst;
  const int32_t* errors_in;
  int32_t* errors_out;
  int x, step;
  int ahead[3];   // from the pixel before, 7/16
  int behind[3];  // gathered for the pixel below the one before
  int under[3];   // gathered for the pixel below this one
};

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

// The next row of a strip: left to right on even rows, right to left on
// odd ones.
row_walk begin_row(strip& s, const fitted_picture& picture, std::array<uint8_t, screen_pixels>& colours) {
  row_walk r;
  r.src = picture.rgb.data() + ((picture.top + s.y) * screen_width + picture.left) * 3;
  r.dst = s.y < s.from ? s.unused.data() : colours.data() + (picture.top + s.y) * screen_width + picture.left;
  r.errors_in = s.errors_in;
  r.errors_out = s.errors_out;
  r.step = s.y & 1 ? -1 : 1;
  r.x = r.step > 0 ? 0 : picture.width - 1;
  for (int c = 0; c < 3; ++c) r.ahead[c] = r.behind[c] = r.under[c] = 0;
  return r;
}

// Dithers the next pixel of a row: errors_in holds what the row above
// passed down, errors_out gets what this row passes down.
[[gnu::always_inline]] inline void dither_pixel(row_walk& s, const chosen_palette& palette,
                                                const std::array<uint8_t, max_colours>& number) {
  const int x = s.x, step = s.step;
  const int32_t* in = s.errors_in + (x + 1) * 3;
  int32_t* out = s.errors_out + (x + 1) * 3;
  const uint8_t* px = s.src + x * 3;
  int value[3];
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c) value[c] = std::clamp(px[c] + ((in[c] + s.ahead[c] + 128) >> 8), 0, 255);
  const int k = nearest_of(nearest, (value[0] >> lookup_shift) << (2 * lookup_bits) |
                                        (value[1] >> lookup_shift) << lookup_bits | value[2] >> lookup_shift);
  const palette_colour& p = palette.colours[k];
  const int error[3] = {(value[0] - p.r) * passed_on, (value[1] - p.g) * passed_on, (value[2] - p.b) * passed_on};
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c) {
    s.ahead[c] = error[c] * 7;
    out[c - step * 3] = s.behind[c] + error[c] * 3;
    s.behind[c] = s.under[c] + error[c] * 5;
    s.under[c] = error[c];
  }
  s.dst[x] = number[k];
  s.x = x + step;
}

// Ends a strip's row: every entry of errors_out written, the errors'
// rows swapped.
void end_row(strip& s, const row_walk& r) {
  // x is one past the row's last pixel now.
  int32_t* last = r.errors_out + (r.x - r.step + 1) * 3;
  for (int c = 0; c < 3; ++c) {
    last[c] = r.behind[c];
    last[c + r.step * 3] = r.under[c];
  }
  std::swap(s.errors_in, s.errors_out);
  ++s.y;
}

// Prepares strip number n for rows from..to of the picture's rectangle,
// starting settling rows above from (from the top row at the most).
void start_strip(int n, int from, int to) {
  strip& s = strips[n];
  s.errors_a.fill(0);
  s.errors_in = s.errors_a.data();
  s.errors_out = s.errors_b.data();
  s.y = std::max(0, from - settling_rows);
  s.from = from;
  s.to = to;
}

// Dithers strips a and b (b may be -1, none) row for row, pixel for pixel
// in turn: the two run through the same steps independently, so that a
// processor works on both at once where one alone would wait for each
// pixel's error before the next.
void dither_strips(const fitted_picture& picture, const chosen_palette& palette,
                   const std::array<uint8_t, max_colours>& number, std::array<uint8_t, screen_pixels>& colours,
                   int a, int b) {
  const int w = picture.width;
  strip& first = strips[a];
  if (b >= 0) {
    strip& second = strips[b];
    while (first.y < first.to && second.y < second.to) {
      row_walk one = begin_row(first, picture, colours);
      row_walk two = begin_row(second, picture, colours);
      for (int i = 0; i < w; ++i) {
        dither_pixel(one, palette, number);
        dither_pixel(two, palette, number);
      }
      end_row(first, one);
      end_row(second, two);
    }
    while (second.y < second.to) {
      row_walk two = begin_row(second, picture, colours);
      for (int i = 0; i < w; ++i) dither_pixel(two, palette, number);
      end_row(second, two);
    }
  }
  while (first.y < first.to) {
    row_walk one = begin_row(first, picture, colours);
    for (int i = 0; i < w; ++i) dither_pixel(one, palette, number);
    end_row(first, one);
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
  const int threads = count > 1 ? start_workers(count) : 1;
  for (int n = 0; n < count; ++n) start_strip(n, h * n / count, h * (n + 1) / count);
  // A strip for each thread where there are threads for them all, else
  // strips two at a time (the same pixels either way).
  if (threads >= count) {
    run_on_workers(count, [&](int n) { dither_strips(picture, palette, number, colours, n, -1); });
    return;
  }
  run_on_workers((count + 1) / 2, [&](int j) {
    dither_strips(picture, palette, number, colours, 2 * j, 2 * j + 1 < count ? 2 * j + 1 : -1);
  });
}

}  // namespace tov::loader
