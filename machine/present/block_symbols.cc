// The block element nearest a cell of pixels. Every glyph splits the cell
// into its foreground and its background side; the best colour of a side is
// the rounded mean of the pixels it covers, so a glyph's error follows from
// the sums of the sides' channels alone. The sums of the cell's rows, of its
// columns' upper and lower halves and of its quadrants give every side's sum
// at once, and the glyph of least error wins. The picture's 80 x 25 cells
// are worked out one by one, from its 16 colours or its full colours.
#include "machine/present/block_symbols.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "machine/pc98/display_state.h"

namespace tov::machine {

namespace {

// The part of the cell a glyph's foreground covers.
enum class side_kind : uint8_t {
  none,       // a space: all background
  rows,       // rows from <= y < to, the whole width
  columns,    // columns from <= x < to, the whole height
  quadrants,  // the quadrants of mask quadrant_* below
};

constexpr uint8_t quadrant_upper_left = 1, quadrant_upper_right = 2, quadrant_lower_left = 4,
                  quadrant_lower_right = 8;

// One glyph: the last byte of its UTF-8 (U+2580..U+259F are E2 96 80..9F)
// and its foreground.
struct block_glyph {
  uint8_t last_byte;
  side_kind kind;
  uint8_t from, to;  // rows or columns; for quadrants, from is the mask
};

// The glyphs: one for each way a block element splits the cell (at every
// eighth of the height and of the width, into quadrants, on the diagonal).
// Where the block elements hold a glyph and its inverse (lower and upper
// seven eighths, a quadrant and the other three), the one whose background is
// the larger side, so that text standing on the cell takes the colour most
// of it shows. These are the shapes chafa's block symbols draw.
constexpr std::array<block_glyph, 20> glyphs = {{
    {0, side_kind::none, 0, 0},                                                   // space
    {0x80, side_kind::rows, 0, 8},                                                // upper half
    {0x94, side_kind::rows, 0, 2},                                                // upper one eighth
    {0x81, side_kind::rows, 14, 16},                                              // lower one eighth
    {0x82, side_kind::rows, 12, 16},                                              // lower one quarter
    {0x83, side_kind::rows, 10, 16},                                              // lower three eighths
    {0x85, side_kind::rows, 6, 16},                                               // lower five eighths
    {0x86, side_kind::rows, 4, 16},                                               // lower three quarters
    {0x90, side_kind::columns, 4, 8},                                             // right half
    {0x95, side_kind::columns, 7, 8},                                             // right one eighth
    {0x8F, side_kind::columns, 0, 1},                                             // left one eighth
    {0x8E, side_kind::columns, 0, 2},                                             // left one quarter
    {0x8D, side_kind::columns, 0, 3},                                             // left three eighths
    {0x8B, side_kind::columns, 0, 5},                                             // left five eighths
    {0x8A, side_kind::columns, 0, 6},                                             // left three quarters
    {0x98, side_kind::quadrants, quadrant_upper_left, 0},                         // quadrant upper left
    {0x9D, side_kind::quadrants, quadrant_upper_right, 0},                        // quadrant upper right
    {0x96, side_kind::quadrants, quadrant_lower_left, 0},                         // quadrant lower left
    {0x97, side_kind::quadrants, quadrant_lower_right, 0},                        // quadrant lower right
    {0x9E, side_kind::quadrants, quadrant_upper_right | quadrant_lower_left, 0},  // diagonal
}};

constexpr int cell_pixels = block_cell_width * block_cell_height;

// Channel sums packed in one word, red << 32 | green << 16 | blue: a lane
// holds up to 128 x 255, so sums of the cell's pixels never carry across.
using packed_sum = uint64_t;

constexpr packed_sum packed_of(uint32_t rgb) {
  return static_cast<packed_sum>(rgb >> 16 & 0xFF) << 32 | (rgb >> 8 & 0xFF) << 16 | (rgb & 0xFF);
}

// A side holds 16 n pixels, n from 1 to 8: dividing by twice the count is a
// multiplication by ceil(2^32 / (32 n)), exact for every dividend below 2^24.
constexpr std::array<uint64_t, 9> reciprocal = [] {
  std::array<uint64_t, 9> r{};
  for (uint64_t n = 1; n <= 8; ++n) r[n] = ((1ULL << 32) + 32 * n - 1) / (32 * n);
  return r;
}();

// The rounded mean of one channel over a side of count pixels.
uint32_t rounded_mean(uint32_t sum, int count) {
  return static_cast<uint32_t>((2ULL * sum + count) * reciprocal[count / 16] >> 32);
}

// A side's part of the squared error, less the part that is the same for
// every glyph (the sum of the pixels' squares): for each channel, count c^2
// - 2 c sum with c the rounded mean. Fills rgb with the side's colour.
inline int64_t side_error(packed_sum sums, int count, uint32_t* rgb) {
  int64_t error = 0;
  uint32_t colour = 0;
  for (int shift = 32; shift >= 0; shift -= 16) {
    const uint32_t sum = static_cast<uint32_t>(sums >> shift & 0xFFFF);
    const uint32_t c = rounded_mean(sum, count);
    error += static_cast<int64_t>(count) * c * c - 2LL * c * sum;
    colour = colour << 8 | c;
  }
  *rgb = colour;
  return error;
}

// The UTF-8 of a glyph into 8 bytes.
void glyph_utf8(const block_glyph& glyph, char* out) {
  if (glyph.kind == side_kind::none) {
    std::strcpy(out, " ");
    return;
  }
  out[0] = '\xE2';
  out[1] = '\x96';
  out[2] = static_cast<char>(glyph.last_byte);
  out[3] = '\0';
}

// The look of a cell whose pixel at x, y is pixel(y, x), a packed colour:
// the sums of each row, and of each column's upper and lower half, then
// every glyph's error from them.
template <typename Pixel>
void encode_cell(Pixel pixel, picture_cell* cell) {
  std::array<packed_sum, block_cell_height> row_sums;
  std::array<std::array<packed_sum, block_cell_width>, 2> half_columns;
  for (int half = 0; half < 2; ++half) {
    std::array<packed_sum, block_cell_width> columns{};
    for (int y = half * block_cell_height / 2; y < (half + 1) * block_cell_height / 2; ++y) {
      packed_sum row = 0;
#pragma GCC unroll 8
      for (int x = 0; x < block_cell_width; ++x) {
        const packed_sum p = pixel(y, x);
        row += p;
        columns[x] += p;
      }
      row_sums[y] = row;
    }
    half_columns[half] = columns;
  }
  // Running sums: rows_before[y] holds rows 0..y-1, columns_before[x]
  // columns 0..x-1; and the quadrants.
  std::array<packed_sum, block_cell_height + 1> rows_before{};
  for (int y = 0; y < block_cell_height; ++y) rows_before[y + 1] = rows_before[y] + row_sums[y];
  std::array<packed_sum, block_cell_width + 1> columns_before{};
  for (int x = 0; x < block_cell_width; ++x)
    columns_before[x + 1] = columns_before[x] + half_columns[0][x] + half_columns[1][x];
  std::array<packed_sum, 9> quadrant_sums{};  // by quadrant_* bit
  for (int x = 0; x < block_cell_width; ++x) {
    const bool left = x < block_cell_width / 2;
    quadrant_sums[left ? quadrant_upper_left : quadrant_upper_right] += half_columns[0][x];
    quadrant_sums[left ? quadrant_lower_left : quadrant_lower_right] += half_columns[1][x];
  }
  const packed_sum total = rows_before[block_cell_height];

  int64_t best_error = 0;
  uint32_t best_foreground = 0, best_background = 0;
  const block_glyph* best = nullptr;
  for (const block_glyph& glyph : glyphs) {
    packed_sum front = 0;
    int count = 0;
    switch (glyph.kind) {
      case side_kind::none: break;
      case side_kind::rows:
        front = rows_before[glyph.to] - rows_before[glyph.from];
        count = (glyph.to - glyph.from) * block_cell_width;
        break;
      case side_kind::columns:
        front = columns_before[glyph.to] - columns_before[glyph.from];
        count = (glyph.to - glyph.from) * block_cell_height;
        break;
      case side_kind::quadrants:
        for (uint8_t bit = 1; bit <= quadrant_lower_right; bit <<= 1) {
          if (!(glyph.from & bit)) continue;
          front += quadrant_sums[bit];
          count += cell_pixels / 4;
        }
        break;
    }
    uint32_t foreground = 0, background = 0;
    int64_t error = side_error(total - front, cell_pixels - count, &background);
    if (count > 0) error += side_error(front, count, &foreground);
    else foreground = background;
    if (best && error >= best_error) continue;
    best = &glyph;
    best_error = error;
    best_foreground = foreground;
    best_background = background;
  }
  glyph_utf8(best_foreground == best_background ? glyphs[0] : *best, cell->glyph);
  cell->foreground = colour_rgb | best_foreground;
  cell->background = colour_rgb | best_background;
}

}  // namespace

void encode_block_cell(const uint8_t* colours, int stride, const uint32_t* palette,
                       picture_cell* cell) {
  std::array<packed_sum, 16> packed;
  for (int n = 0; n < 16; ++n) packed[n] = packed_of(palette[n]);
  encode_cell(
      [&](int y, int x) { return packed[colours[static_cast<std::ptrdiff_t>(y) * stride + x] & 0x0F]; },
      cell);
}

void encode_block_rgb_cell(const uint8_t* rgb, int stride, picture_cell* cell) {
  encode_cell(
      [&](int y, int x) {
        const uint8_t* p = rgb + static_cast<std::ptrdiff_t>(y) * stride + 3 * x;
        return static_cast<packed_sum>(p[0]) << 32 | static_cast<packed_sum>(p[1]) << 16 | p[2];
      },
      cell);
}

static_assert(text_columns * block_cell_width == picture_width &&
              text_lines * block_cell_height == picture_height);

void encode_block_picture_cell(const shown_picture& picture, int column, int row, picture_cell* cell) {
  const int first = row * block_cell_height * picture_width + column * block_cell_width;
  if (picture.rgb)
    encode_block_rgb_cell(picture.rgb + 3 * first, 3 * picture_width, cell);
  else
    encode_block_cell(picture.colours + first, picture_width, picture.palette, cell);
}

void encode_block_picture(const shown_picture& picture, picture_cell* cells) {
  for (int row = 0; row < text_lines; ++row)
    for (int column = 0; column < text_columns; ++column)
      encode_block_picture_cell(picture, column, row, &cells[row * text_columns + column]);
}

}  // namespace tov::machine
