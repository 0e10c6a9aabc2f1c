// The band decoder of large baseline JPEGs: libjpeg reads the headers and
// tables, this file decodes the Huffman-coded blocks itself on several
// threads, turns each block into the means of its 8 x 8 pixels (1/8) or of
// its four 4 x 4 quarters (2/8), converts them to red, green and blue and
// adds them, area-weighted as the fitter does, into sums of the fitted
// picture.
#include "loader/jpeg_bands.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "loader/exif_orientation.h"

namespace tov::loader {

bool jpeg_bands_allowed = true;

namespace {

// The most bands (threads; no more than the processors), and the fewest
// coded bytes worth a band.
constexpr int max_bands = 16;
constexpr size_t min_band_bytes = 48 * 1024;

// Block starts recorded from each band's guess, within which the decoding
// of the band before must meet it.
constexpr int guess_blocks = 1024;

// The most blocks in one MCU: four of luma and two of chroma.
constexpr int max_mcu_blocks = 6;

// Zigzag order to natural order (row * 8 + column).
constexpr int natural_order[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// ---- Huffman tables

constexpr int lookahead = 9;

// A Huffman table: codes up to 9 bits looked up at once, longer ones by
// length, as canonical codes are.
// A code and its extra bits read at once: the bits they take together,
// the zero coefficients before the one they give, and its value.
constexpr int joined_lookahead = 10;
constexpr uint8_t end_of_block = 64;  // run of an end-of-block code
struct joined_code {
  uint8_t bits;  // 0 when the code and its extra bits take more than joined_lookahead
  uint8_t run;
  int16_t value;
};

struct huffman {
  std::array<uint16_t, 1 << lookahead> fast;  // (length << 8) | symbol, 0 for a longer code
  std::array<int32_t, 17> maxcode;            // the largest code of each length, -1 when none
  std::array<int32_t, 17> offset;             // symbol index of a length's codes minus its first code
  std::array<uint8_t, 256> symbols;
  std::array<joined_code, 1 << joined_lookahead> joined;  // for AC tables: symbol run << 4 | size
  std::array<joined_code, 1 << joined_lookahead> joined_dc;  // for DC tables: symbol size
};

// Fills a table's joined codes (below).
void join_codes(huffman& h);

// Builds a table from the counts of codes of each length and the symbols.
bool build_huffman(const JHUFF_TBL* table, huffman& h) {
  if (!table) return false;
  h.fast.fill(0);
  h.maxcode.fill(-1);
  h.offset.fill(0);
  h.symbols.fill(0);
  int code = 0, k = 0;
  for (int length = 1; length <= 16; ++length) {
    int n = table->bits[length];
    if (k + n > 256 || code + n > (1 << length)) return false;
    h.offset[length] = k - code;
    for (int i = 0; i < n; ++i, ++k, ++code) {
      h.symbols[k] = table->huffval[k];
      if (length <= lookahead) {
        int first = code << (lookahead - length), count = 1 << (lookahead - length);
        for (int f = 0; f < count; ++f)
          h.fast[first + f] = static_cast<uint16_t>(length << 8 | table->huffval[k]);
      }
    }
    if (n) h.maxcode[length] = code - 1;
    code <<= 1;
  }
  join_codes(h);
  return true;
}

// The 64 bits from bit position pos on, the first in the top bit.
inline uint64_t bits_at(const uint8_t* data, uint64_t pos) {
  uint64_t word;
  std::memcpy(&word, data + (pos >> 3), sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word << (pos & 7);
}

// The symbol that the bits in word start with and its code's length; -1
// for bits that are no code of the table.
inline int decode_symbol(const huffman& h, uint64_t word, int& length) {
  uint16_t entry = h.fast[word >> (64 - lookahead)];
  if (entry) {
    length = entry >> 8;
    return entry & 0xFF;
  }
  for (int l = lookahead + 1; l <= 16; ++l) {
    int32_t code = static_cast<int32_t>(word >> (64 - l));
    if (code <= h.maxcode[l]) {
      length = l;
      return h.symbols[static_cast<size_t>(code + h.offset[l]) & 0xFF];
    }
  }
  return -1;
}

// A coefficient from its s extra bits.
inline int extend(uint32_t value, int s) {
  return value < (1u << (s - 1)) ? static_cast<int>(value) - (1 << s) + 1 : static_cast<int>(value);
}

// Fills a table's joined codes: for every joined_lookahead bits, the code
// they start with and its extra bits when both fit, read as an AC code
// (run and size) and as a DC code (size).
void join_codes(huffman& h) {
  for (uint32_t bits = 0; bits < (1u << joined_lookahead); ++bits) {
    const uint64_t word = static_cast<uint64_t>(bits) << (64 - joined_lookahead);
    int length = 0;
    const int symbol = decode_symbol(h, word, length);
    h.joined[bits] = joined_code{0, 0, 0};
    h.joined_dc[bits] = joined_code{0, 0, 0};
    if (symbol < 0 || length > joined_lookahead) continue;
    const int left = joined_lookahead - length;
    auto extra = [&](int size) {
      return extend(static_cast<uint32_t>((bits >> (left - size)) & ((1u << size) - 1)), size);
    };
    const int run = symbol >> 4, size = symbol & 15;
    if (size == 0) {
      // End of block, or sixteen zeros (taken as a zero at the sixteenth).
      h.joined[bits] = joined_code{static_cast<uint8_t>(length), static_cast<uint8_t>(run == 15 ? 15 : end_of_block), 0};
    } else if (size <= left) {
      h.joined[bits] = joined_code{static_cast<uint8_t>(length + size), static_cast<uint8_t>(run),
                                   static_cast<int16_t>(extra(size))};
    }
    if (symbol == 0)
      h.joined_dc[bits] = joined_code{static_cast<uint8_t>(length), 0, 0};
    else if (symbol <= left)
      h.joined_dc[bits] = joined_code{static_cast<uint8_t>(length + symbol), 0, static_cast<int16_t>(extra(symbol))};
  }
}

// ---- the picture's layout and tables, from the headers

// What one component uses: its tables and its place in each MCU.
struct component {
  const huffman* dc;
  const huffman* ac;
  int across, down;  // samples of one block: one for each sample of the first component
  // Each coefficient's weight in a quarter's mean (natural order): its
  // quantisation step times the mean of its cosines over the quarter (for
  // the DC value, its weight in every mean, whatever their number).
  std::array<float, 64> quarter_weight;
  // For other numbers of samples: each coefficient's weight in the mean
  // across of each cell, and each frequency's down.
  std::array<std::array<float, 4>, 64> cell_across;
  std::array<std::array<float, 4>, 8> cell_down;
};

// The coded picture as the decoder needs it.
struct layout {
  int components;       // 1 or 3
  bool ycc;             // YCbCr to be converted (else grey, or red, green, blue as stored)
  int luma_h, luma_v;   // blocks of the first component across and down one MCU
  int mcus_across, mcus_down;
  int mcu_blocks;       // blocks in one MCU
  std::array<int, max_mcu_blocks> block_component;  // component of each block of an MCU
  std::array<int, max_mcu_blocks> block_x, block_y;  // its place in the MCU, in blocks
  int scale;            // samples across one block: 1 (1/8) or 2 (2/8)
  int out_width, out_height;  // decoded size
  unsigned restart_interval;  // MCUs between restart markers, 0 for none
  bool phase_free;      // every block of an MCU decoded with the same tables
  std::array<component, 3> comps;
  std::array<huffman, 4> dc_tables, ac_tables;
};

layout shape;

// The coded data without its stuffed bytes, and where each restart
// interval starts in it.
const uint8_t* coded = nullptr;
uint64_t coded_bits = 0;
std::vector<uint64_t> interval_starts;

// ---- decoding blocks

// The decoding of one band: where it is in the coded data and the MCU.
struct cursor {
  uint64_t pos = 0;    // bit position
  int64_t block = 0;   // blocks decoded (a global count once the start is known)
  std::array<int32_t, 3> dc{};  // last DC value of each component
};

// For each zigzag index, the highest frequency across and down among the
// coefficients up to it: where a block's sums can stop.
struct frequency_bounds {
  std::array<uint8_t, 64> across, down;
};
constexpr frequency_bounds make_bounds() {
  frequency_bounds f{};
  int u = 0, v = 0;
  for (int k = 0; k < 64; ++k) {
    u = std::max(u, natural_order[k] % 8);
    v = std::max(v, natural_order[k] / 8);
    f.across[k] = static_cast<uint8_t>(u);
    f.down[k] = static_cast<uint8_t>(v);
  }
  return f;
}
constexpr frequency_bounds bounds = make_bounds();

// What decode_block keeps of a block: nothing but its DC value, its
// coefficients, or its quarters' sums.
enum class keeping { dc, coefficients, quarters };

// Where each coefficient (natural order) counts in a block's quarter sums:
// 0 the DC value, 1 odd across only, 2 odd down only, 3 odd both ways, 4
// nowhere (an even frequency but 0 cancels over a half).
constexpr std::array<uint8_t, 64> make_quarter_groups() {
  std::array<uint8_t, 64> group{};
  for (int n = 0; n < 64; ++n) {
    const int u = n % 8, v = n / 8;
    const bool across = u % 2 == 1, down = v % 2 == 1;
    if ((u != 0 && !across) || (v != 0 && !down)) group[n] = 4;
    else group[n] = static_cast<uint8_t>((across ? 1 : 0) + (down ? 2 : 0));
  }
  return group;
}
constexpr std::array<uint8_t, 64> quarter_group = make_quarter_groups();

// Decodes the block at c.pos for component comp: its DC difference is
// added into dc_value; keeping coefficients, they go into coef (natural order), which
// must hold zeros, and the zigzag index of the last one into last;
// keeping quarters, each coefficient weighed for the quarters' means is
// added into sums (five places, as quarter_group says). Returns false on
// bits that are no code.
template <keeping keep>
inline bool decode_block(cursor& c, int comp, int32_t& dc_value, int* coef, int& last, float* sums) {
  const component& k = shape.comps[comp];
  uint64_t word = bits_at(coded, c.pos);
  int length = 0;
  const joined_code dc = k.dc->joined_dc[word >> (64 - joined_lookahead)];
  if (dc.bits) {
    c.pos += dc.bits;
    dc_value += dc.value;
  } else {
    int s = decode_symbol(*k.dc, word, length);
    if (s < 0 || s > 15) return false;
    int diff = 0;
    if (s) diff = extend(static_cast<uint32_t>((word << length) >> (64 - s)), s);
    c.pos += static_cast<uint64_t>(length + s);
    dc_value += diff;
  }
  if constexpr (keep == keeping::coefficients) {
    coef[0] = dc_value;
    last = 0;
  }
  const float* weight = k.quarter_weight.data();
  if constexpr (keep == keeping::quarters) {
    sums[0] = static_cast<float>(dc_value) * weight[0];
    sums[1] = sums[2] = sums[3] = sums[4] = 0;
  }
  for (int i = 1; i < 64; ++i) {
    word = bits_at(coded, c.pos);
    const joined_code ac = k.ac->joined[word >> (64 - joined_lookahead)];
    if (ac.bits) {
      c.pos += ac.bits;
      if (ac.run == end_of_block) break;
      i += ac.run;
      if constexpr (keep == keeping::coefficients) {
        last = std::min(i, 63);
        coef[natural_order[last]] = ac.value;
      } else if constexpr (keep == keeping::quarters) {
        const int n = natural_order[std::min(i, 63)];
        sums[quarter_group[n]] += static_cast<float>(ac.value) * weight[n];
      }
      continue;
    }
    int rs = decode_symbol(*k.ac, word, length);
    if (rs < 0) return false;
    int r = rs >> 4;
    int s = rs & 15;
    if (s) {
      i += r;
      if constexpr (keep != keeping::dc) {
        const int value = extend(static_cast<uint32_t>((word << length) >> (64 - s)), s);
        const int n = natural_order[std::min(i, 63)];
        if constexpr (keep == keeping::coefficients) {
          last = std::min(i, 63);
          coef[n] = value;
        } else {
          sums[quarter_group[n]] += static_cast<float>(value) * weight[n];
        }
      }
      c.pos += static_cast<uint64_t>(length + s);
    } else {
      c.pos += static_cast<uint64_t>(length);
      if (r != 15) break;
      i += 15;
    }
  }
  return true;
}

// The inverse DCT's factor of each frequency averaged over a half of the
// block: for u = 0, 1 / sqrt(8); for odd u, the mean of
// cos((2x + 1) u pi / 16) over x = 0..3 times 1 / 2 (its negative over
// x = 4..7); 0 for even u (those cosines cancel over a half).
std::array<double, 8> quarter_cosine;

// Fills quarter_cosine, once.
void make_quarter_cosines() {
  if (quarter_cosine[0] != 0) return;
  quarter_cosine[0] = 1 / std::sqrt(8.0);
  for (int u = 1; u < 8; u += 2) {
    double sum = 0;
    for (int x = 0; x < 4; ++x) sum += std::cos((2 * x + 1) * u * M_PI / 16);
    quarter_cosine[u] = sum / 4 / 2;
  }
}

// The inverse DCT's factor of frequency u averaged over cell number cell
// of cells (1, 2 or 4) across the block: 1 / 2 times C(u) times the mean
// of cos((2x + 1) u pi / 16) over the cell's pixels.
double cell_cosine(int u, int cell, int cells) {
  const int width = 8 / cells;
  double sum = 0;
  for (int x = cell * width; x < (cell + 1) * width; ++x) sum += std::cos((2 * x + 1) * u * M_PI / 16);
  return (u == 0 ? 1 / std::sqrt(2.0) : 1.0) * sum / width / 2;
}

// A sample from a mean: rounded and held to 0..255.
inline uint8_t sample_of(float mean) {
  int v = static_cast<int>(mean + 128.5f);  // below zero it is held to 0 anyway
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The means of a block's cells, k.across by k.down of them, into out with
// stride: each the sum of the coefficients weighed by the mean of their
// cosines over the cell, across then down.
void cell_means(const int* coef, int last, const component& k, uint8_t* out, int stride) {
  const int up_to_u = bounds.across[last], up_to_v = bounds.down[last];
  float rows[8][4];
  for (int v = 0; v <= up_to_v; ++v)
    for (int q = 0; q < k.across; ++q) {
      float sum = 0;
      for (int u = 0; u <= up_to_u; ++u) sum += static_cast<float>(coef[v * 8 + u]) * k.cell_across[v * 8 + u][q];
      rows[v][q] = sum;
    }
  for (int qy = 0; qy < k.down; ++qy)
    for (int qx = 0; qx < k.across; ++qx) {
      float sum = 0;
      for (int v = 0; v <= up_to_v; ++v) sum += rows[v][qx] * k.cell_down[v][qy];
      out[qy * stride + qx] = sample_of(sum);
    }
}

// A block's four quarter means into out (a row of two, then the next at
// stride) from its quarter sums: odd frequencies count against the right
// and the lower quarters.
inline void quarter_means(const float* sums, uint8_t* out, int stride) {
  const float even = sums[0], across = sums[1], down = sums[2], both = sums[3];
  out[0] = sample_of(even + across + down + both);
  out[1] = sample_of(even - across + down - both);
  out[stride] = sample_of(even + across - down - both);
  out[stride + 1] = sample_of(even - across - down + both);
}

// ---- adding samples into the fitted picture

// Sums of the fitted picture's rows that bands share, (fitted width + 1) x
// (fitted height + 1) red, green, blue: the spare column and row take the
// zero weights past the edge. Only the shared rows are used.
std::array<uint32_t, (screen_width + 1) * (screen_height + 1) * 3> sums;
int fitted_width = 0, fitted_height = 0, sum_stride = 0;

// The fitted picture, and the weight of each of its pixels (the decoded
// width times height) with its reciprocal.
fitted_picture* fitted_out = nullptr;
uint64_t pixel_weight = 1;
double pixel_reciprocal = 1;

// Writes fitted row y from its sums, each channel the rounded mean; the
// quotient through the reciprocal, put right where the floating point
// missed by one.
void write_fitted_row(const uint32_t* row, int y) {
  uint8_t* dst = fitted_out->rgb.data() + ((fitted_out->top + y) * screen_width + fitted_out->left) * 3;
  for (int x = 0; x < fitted_width * 3; ++x) {
    const uint64_t total = row[x] + pixel_weight / 2;
    uint64_t q = static_cast<uint64_t>(static_cast<double>(total) * pixel_reciprocal);
    if (q * pixel_weight > total) --q;
    else if ((q + 1) * pixel_weight <= total) ++q;
    dst[x] = static_cast<uint8_t>(q);
  }
}

// For each decoded column and row, the fitted pixel (column, row) it
// starts in and its weight there; the rest of the step goes to the next.
std::vector<uint16_t> column_target, row_target;
std::vector<uint32_t> column_weight, row_weight;
uint32_t column_step = 0, row_step = 0;

// Fills one direction's targets and weights: in decoded samples to out
// fitted pixels, as the fitter weighs them.
void weigh(int in, int out, std::vector<uint16_t>& target, std::vector<uint32_t>& weight) {
  target.assign(static_cast<size_t>(in), 0);
  weight.assign(static_cast<size_t>(in), 0);
  const uint32_t step = static_cast<uint32_t>(out), span = static_cast<uint32_t>(in);
  uint32_t start = 0, x = 0, boundary = span;
  for (int i = 0; i < in; ++i) {
    target[i] = static_cast<uint16_t>(x);
    uint32_t end = start + step;
    weight[i] = std::min(end, boundary) - start;
    if (end >= boundary) {
      ++x;
      boundary += span;
    }
    start = end;
  }
}

// Fitted rows that the next or previous band may touch too: a band adds
// those into rows of its own, added into the sums when all bands are done.
constexpr int shared_rows = 4;

// The other fitted rows a band is adding into at once: it writes each out
// when its samples have passed it.
constexpr int ring_rows = 8;

// One band: its part of the coded data, its guess, where the band before
// met it, and its rows of the decoded picture.
struct band {
  uint64_t begin_pos, end_pos;  // its part of the coded data, in bits
  // The guess: decoding from begin_pos as if a block of the first
  // component started there, and the first block starts it passed.
  // The DC differences a guess has added up are kept by the block of the
  // MCU the guess took them for, which may not be the true one.
  struct guess {
    uint64_t pos;
    std::array<int32_t, max_mcu_blocks> dc;
    uint8_t mcu_block;
  };
  std::array<guess, guess_blocks> guesses;
  int guess_count;
  std::atomic<bool> guessed;  // the guesses are recorded
  cursor path;       // the guess's decoding, where it has got to
  int path_block;    // its block within the MCU
  std::array<int32_t, max_mcu_blocks> path_dc;  // its DC differences added up, by block of the MCU
  // Where this band's decoding met the next band's guesses.
  bool met;
  int met_index;
  int64_t met_blocks;
  std::array<int32_t, max_mcu_blocks> met_dc;
  int met_block;  // the band's own block of the MCU there
  // Known once the bands are tied together: the band's true start.
  cursor start;
  int64_t first_row, end_row;  // MCU rows it adds into the picture
  std::array<int, shared_rows> own_row_index;  // fitted rows kept apart, -1 for none
  std::array<std::array<uint32_t, (screen_width + 1) * 3>, shared_rows> own_rows;
  int top_row, bottom_row;  // the fitted rows it adds into, from and to
  std::array<std::array<uint32_t, (screen_width + 1) * 3>, ring_rows> ring;
  int next_row;  // the next of its own rows to write out
  bool failed;
};

std::array<band, max_bands> bands;

// Whether fitted row y is one the band keeps apart.
inline bool kept_apart(const band& b, int y) {
  for (int i = 0; i < shared_rows; ++i)
    if (b.own_row_index[i] == y) return true;
  return false;
}

// The sums row a band adds fitted row y into.
inline uint32_t* sums_row(band& b, int y) {
  for (int i = 0; i < shared_rows; ++i)
    if (b.own_row_index[i] == y) return b.own_rows[i].data();
  return b.ring[static_cast<size_t>(y) % ring_rows].data();
}

// Writes out the band's rows before row end (those of them it does not
// share) and clears their places for the rows to come.
void write_rows_before(band& b, int end) {
  for (; b.next_row < end; ++b.next_row) {
    const int y = b.next_row;
    if (kept_apart(b, y) || y >= fitted_height) continue;
    uint32_t* row = b.ring[static_cast<size_t>(y) % ring_rows].data();
    write_fitted_row(row, y);
    std::fill(row, row + sum_stride, 0u);
  }
}

// Converts one MCU's samples to red, green, blue and adds them into the
// sums. luma holds the first component's samples (luma_h * scale across),
// chroma the other two's (as many each, 16 places apart).
void add_mcu(int64_t mcu_x, int64_t mcu_y, const uint8_t* luma, const uint8_t* chroma,
             uint32_t* const* rows_for) {
  const int s = shape.scale;
  const int across = shape.luma_h * s, down = shape.luma_v * s;
  const int64_t x0 = mcu_x * across, y0 = mcu_y * down;
  for (int j = 0; j < down; ++j) {
    const int64_t y = y0 + j;
    if (y >= shape.out_height) break;
    uint32_t* top = rows_for[2 * j];
    uint32_t* below = rows_for[2 * j + 1];
    const uint32_t wy = row_weight[y], wy2 = row_step - wy;
    for (int i = 0; i < across; ++i) {
      const int64_t x = x0 + i;
      if (x >= shape.out_width) break;
      int r, g, bl;
      int yv = luma[j * across + i];
      if (shape.components == 1) {
        r = g = bl = yv;
      } else {
        int ci = j * across + i;
        int cb = chroma[ci], cr = chroma[16 + ci];
        if (shape.ycc) {
          cb -= 128;
          cr -= 128;
          r = std::clamp(yv + ((91881 * cr + 32768) >> 16), 0, 255);
          g = std::clamp(yv + ((-22554 * cb - 46802 * cr + 32768) >> 16), 0, 255);
          bl = std::clamp(yv + ((116130 * cb + 32768) >> 16), 0, 255);
        } else {
          r = yv;
          g = cb;
          bl = cr;
        }
      }
      const uint32_t wx = column_weight[x], wx2 = column_step - wx;
      const int tx = column_target[x] * 3;
      const uint32_t a = wx * wy, bw = wx2 * wy, c = wx * wy2, d = wx2 * wy2;
      uint32_t* p = top + tx;
      p[0] += r * a;
      p[1] += g * a;
      p[2] += bl * a;
      p[3] += r * bw;
      p[4] += g * bw;
      p[5] += bl * bw;
      p = below + tx;
      p[0] += r * c;
      p[1] += g * c;
      p[2] += bl * c;
      p[3] += r * d;
      p[4] += g * d;
      p[5] += bl * d;
    }
  }
}

// ---- the bands' work

// Follows a band's guess until it has recorded guess_blocks block starts
// (or the data ends). Bits that are no code end a block there, one bit on,
// so that a guess is followed the same way every time.
void record_guess(band& b) {
  int unused = 0;
  b.path = cursor{};
  b.path.pos = b.begin_pos;
  b.path_block = 0;
  b.path_dc = {};
  b.guess_count = 0;
  while (b.guess_count < guess_blocks && b.path.pos < coded_bits) {
    b.guesses[b.guess_count++] = band::guess{b.path.pos, b.path_dc, static_cast<uint8_t>(b.path_block)};
    uint64_t before = b.path.pos;
    if (!decode_block<keeping::dc>(b.path, shape.block_component[b.path_block], b.path_dc[b.path_block], nullptr, unused, nullptr)) b.path.pos = before + 1;
    ++b.path.block;
    b.path_block = (b.path_block + 1) % shape.mcu_blocks;
  }
}

// Follows a band's decoding to the end of its part and on into the next
// band's, until it stands where one of the next band's guessed block starts
// stood, in the same block of the MCU: from there the two decode alike.
void meet_next(band& b, const band& next) {
  int unused = 0;
  b.met = false;
  int g = 0;
  while (b.path.pos < coded_bits) {
    if (b.path.pos >= next.begin_pos) {
      while (g < next.guess_count && next.guesses[g].pos < b.path.pos) ++g;
      if (g >= next.guess_count) return;
      if (next.guesses[g].pos == b.path.pos && (shape.phase_free || next.guesses[g].mcu_block == b.path_block)) {
        b.met = true;
        b.met_index = g;
        b.met_blocks = b.path.block;
        b.met_dc = b.path_dc;
        b.met_block = b.path_block;
        return;
      }
    }
    uint64_t before = b.path.pos;
    if (!decode_block<keeping::dc>(b.path, shape.block_component[b.path_block], b.path_dc[b.path_block], nullptr, unused, nullptr)) b.path.pos = before + 1;
    ++b.path.block;
    b.path_block = (b.path_block + 1) % shape.mcu_blocks;
  }
}

// Decodes a band from its true start and adds its MCU rows into the sums.
void decode_band(band& b) {
  b.failed = true;
  cursor c = b.start;
  const int64_t row_blocks = static_cast<int64_t>(shape.mcus_across) * shape.mcu_blocks;
  const int64_t end_block = b.end_row * row_blocks;
  const int s = shape.scale;
  const int luma_across = shape.luma_h * s;
  int coef[64] = {};
  int last = 0;
  float sums[5];
  uint8_t luma[16], chroma[2 * 16];
  uint32_t* rows_for[8] = {};
  int64_t rows_ready = -1;
  const unsigned interval = shape.restart_interval;
  for (auto& row : b.ring) std::fill(row.begin(), row.begin() + sum_stride, 0u);
  b.next_row = b.top_row;
  const int down = shape.luma_v * s;
  while (c.block < end_block) {
    const int64_t mcu = c.block / shape.mcu_blocks;
    const int in_mcu = static_cast<int>(c.block % shape.mcu_blocks);
    if (interval && in_mcu == 0 && mcu % interval == 0 && c.block != b.start.block) {
      const size_t n = static_cast<size_t>(mcu / interval);
      if (n >= interval_starts.size()) return;
      c.pos = interval_starts[n];
      c.dc = {};
    }
    const int64_t mcu_row = mcu / shape.mcus_across;
    const int comp = shape.block_component[in_mcu];
    if (mcu_row < b.first_row) {
      if (!decode_block<keeping::dc>(c, comp, c.dc[comp], nullptr, last, nullptr)) return;
    } else {
      const component& k = shape.comps[comp];
      uint8_t* out = comp == 0 ? luma + shape.block_y[in_mcu] * s * luma_across + shape.block_x[in_mcu] * s
                               : chroma + (comp - 1) * 16;
      const int stride = comp == 0 ? luma_across : k.across;
      if (k.across == 1 && k.down == 1) {
        if (!decode_block<keeping::dc>(c, comp, c.dc[comp], nullptr, last, nullptr)) return;
        out[0] = sample_of(static_cast<float>(c.dc[comp]) * k.quarter_weight[0]);
      } else if (k.across == 2 && k.down == 2) {
        if (!decode_block<keeping::quarters>(c, comp, c.dc[comp], nullptr, last, sums)) return;
        quarter_means(sums, out, stride);
      } else {
        if (!decode_block<keeping::coefficients>(c, comp, c.dc[comp], coef, last, nullptr)) return;
        cell_means(coef, last, k, out, stride);
        if (last < 8) {
          for (int i = 0; i <= last; ++i) coef[natural_order[i]] = 0;
        } else {
          std::memset(coef, 0, sizeof coef);
        }
      }
      if (in_mcu == shape.mcu_blocks - 1) {
        if (rows_ready != mcu_row) {
          // The sums rows of this MCU row's samples, the rows above them
          // written out.
          const int64_t y0 = mcu_row * down;
          if (y0 < shape.out_height) write_rows_before(b, row_target[y0]);
          for (int j = 0; j < down; ++j) {
            int64_t y = y0 + j;
            if (y >= shape.out_height) break;
            if (row_target[y] + 1 - b.next_row >= ring_rows) return;
            rows_for[2 * j] = sums_row(b, row_target[y]);
            rows_for[2 * j + 1] = sums_row(b, row_target[y] + 1);
          }
          rows_ready = mcu_row;
        }
        add_mcu(mcu % shape.mcus_across, mcu_row, luma, chroma, rows_for);
      }
    }
    if (c.pos > coded_bits) return;  // past the data: cut short or broken
    ++c.block;
  }
  if (b.first_row < b.end_row) write_rows_before(b, b.bottom_row + 1);
  b.failed = false;
}

// Runs work(i) for i in 0..count-1, each on a thread of its own (the
// first on this one), once all the threads are there. Returns false, with
// no work done, when the system gives no more threads.
template <typename F>
bool on_threads(int count, F work) {
  std::array<std::thread, max_bands> threads;
  std::atomic<int> state{0};  // 0 waiting, 1 working, 2 given up
  int started = 1;
  try {
    for (; started < count; ++started)
      threads[started] = std::thread([&state, &work](int i) {
        state.wait(0);
        if (state.load() == 1) work(i);
      }, started);
  } catch (const std::system_error&) {
    state.store(2);
  }
  if (state.load() == 0) state.store(1);
  state.notify_all();
  if (state.load() == 1) work(0);
  for (int i = 1; i < started; ++i) threads[i].join();
  return state.load() == 1;
}

// Ties the bands together where each met the next one's guess: the next
// band's true start is the guess it met, its block count and DC values
// those of the band before carried on. Returns false when a band did not
// meet the next one's guess.
bool tie_bands(int count) {
  const int blocks = shape.mcu_blocks;
  bands[0].start = cursor{};
  int64_t start_index = 0;  // the band's true start in its own decoding
  std::array<int32_t, max_mcu_blocks> start_dc{};  // its guess's DC sums there
  int shift = 0;  // the true block of the MCU minus the band's own
  for (int i = 0; i + 1 < count; ++i) {
    const band& b = bands[i];
    if (!b.met) return false;
    band& next = bands[i + 1];
    const band::guess& g = next.guesses[b.met_index];
    next.start.pos = g.pos;
    next.start.block = b.start.block + (b.met_blocks - start_index);
    next.start.dc = b.start.dc;
    for (int k = 0; k < blocks; ++k)
      next.start.dc[shape.block_component[(k + shift) % blocks]] += b.met_dc[k] - start_dc[k];
    const int true_block = (b.met_block + shift) % blocks;
    if (next.start.block % blocks != true_block || next.start.block <= b.start.block) return false;
    shift = (true_block - g.mcu_block + blocks) % blocks;
    start_index = b.met_index;
    start_dc = g.dc;
  }
  return true;
}

// Gives each band its MCU rows (from the first one that starts in it) and
// its fitted rows kept apart: the two at either end, which the bands next
// to it may add into too.
void place_bands(int count) {
  const int64_t row_blocks = static_cast<int64_t>(shape.mcus_across) * shape.mcu_blocks;
  const int sample_rows = shape.luma_v * shape.scale;
  for (int i = 0; i < count; ++i) {
    band& b = bands[i];
    b.failed = true;
    b.first_row = (b.start.block + row_blocks - 1) / row_blocks;
    b.end_row = i + 1 < count ? (bands[i + 1].start.block + row_blocks - 1) / row_blocks : shape.mcus_down;
    b.end_row = std::min<int64_t>(b.end_row, shape.mcus_down);
    b.own_row_index.fill(-1);
    b.top_row = 0;
    b.bottom_row = -1;
    if (b.first_row >= b.end_row) continue;
    int64_t y0 = std::min<int64_t>(b.first_row * sample_rows, shape.out_height - 1);
    int64_t y1 = std::min<int64_t>(b.end_row * sample_rows, shape.out_height) - 1;
    const int top = row_target[y0], bottom = row_target[y1] + 1;
    b.top_row = top;
    b.bottom_row = bottom;
    const int rows[shared_rows] = {top, top + 1, bottom - 1, bottom};
    int kept = 0;
    for (int r : rows) {
      bool seen = false;
      for (int k = 0; k < kept; ++k) seen |= b.own_row_index[k] == r;
      if (!seen) {
        b.own_row_index[kept] = r;
        std::fill(b.own_rows[kept].begin(), b.own_rows[kept].begin() + sum_stride, 0u);
        uint32_t* shared = sums.data() + static_cast<size_t>(r) * sum_stride;
        std::fill(shared, shared + sum_stride, 0u);
        ++kept;
      }
    }
  }
}

// ---- headers

// libjpeg's error manager, with a way back out of the library.
struct header_failure {
  jpeg_error_mgr manager;
  jmp_buf back;
};

// A fatal error while reading the headers: the file is left to libjpeg,
// which says what is wrong with it.
void on_header_error(j_common_ptr info) { longjmp(reinterpret_cast<header_failure*>(info->err)->back, 1); }

// Warnings are libjpeg's to give when it decodes the file.
void on_header_message(j_common_ptr, int) {}

// The orientation recorded in the file's Exif block, if any.
int orientation_in(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) {
      int orientation = exif_orientation(m->data, m->data_length);
      if (orientation != orientation_upright) return orientation;
    }
  return orientation_upright;
}

// The scale numerator over 8 for the smallest decoded size that still
// covers the fitted size (as the libjpeg path chooses it).
int scale_numerator(int width, int height) {
  int fw = 0, fh = 0;
  fit_size(width, height, fw, fh);
  for (int num = 1; num < 8; ++num) {
    long long w = (static_cast<long long>(width) * num + 7) / 8;
    long long h = (static_cast<long long>(height) * num + 7) / 8;
    if (w >= fw && h >= fh) return num;
  }
  return 8;
}

// Reads the headers between setjmp and the library's calls and takes the
// layout and tables from them. Returns the offset of the coded data, or 0
// when the bands cannot decode the file.
size_t read_headers(jpeg_decompress_struct& info, header_failure& failure, uint8_t* data, size_t size,
                    decode_report& report) {
  if (setjmp(failure.back)) return 0;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return 0;
  if (info.progressive_mode || info.arith_code || info.data_precision != 8) return 0;
  if (info.Ss != 0 || info.Se != 63 || info.Ah != 0 || info.Al != 0) return 0;
  if (orientation_in(info) != orientation_upright) return 0;
  const int n = info.num_components;
  if (info.comps_in_scan != n) return 0;
  if (n == 1) {
    if (info.jpeg_color_space != JCS_GRAYSCALE) return 0;
  } else if (n == 3) {
    if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB) return 0;
  } else {
    return 0;
  }
  const int scale = scale_numerator(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
  if (scale > 2) return 0;
  info.scale_num = static_cast<unsigned>(scale);
  info.scale_denom = 8;
  info.out_color_space = n == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_calc_output_dimensions(&info);

  layout& l = shape;
  l.components = n;
  l.ycc = n == 3 && info.jpeg_color_space == JCS_YCbCr;
  l.scale = scale;
  l.out_width = static_cast<int>(info.output_width);
  l.out_height = static_cast<int>(info.output_height);
  if (static_cast<uint64_t>(l.out_width) * static_cast<uint64_t>(l.out_height) * 255 > UINT32_MAX) return 0;
  l.restart_interval = info.restart_interval;
  const jpeg_component_info* comp = info.comp_info;
  if (n == 1) {
    l.luma_h = l.luma_v = 1;
    l.mcus_across = static_cast<int>((info.image_width + 7) / 8);
    l.mcus_down = static_cast<int>((info.image_height + 7) / 8);
    l.mcu_blocks = 1;
    l.block_component[0] = 0;
    l.block_x[0] = l.block_y[0] = 0;
  } else {
    l.luma_h = comp[0].h_samp_factor;
    l.luma_v = comp[0].v_samp_factor;
    if (l.luma_h < 1 || l.luma_h > 2 || l.luma_v < 1 || l.luma_v > 2) return 0;
    for (int c = 1; c < 3; ++c)
      if (comp[c].h_samp_factor != 1 || comp[c].v_samp_factor != 1) return 0;
    if (!l.ycc && (l.luma_h != 1 || l.luma_v != 1)) return 0;
    if (info.cur_comp_info[0] != &comp[0] || info.cur_comp_info[1] != &comp[1] ||
        info.cur_comp_info[2] != &comp[2])
      return 0;
    l.mcus_across = static_cast<int>((info.image_width + 8 * l.luma_h - 1) / (8 * l.luma_h));
    l.mcus_down = static_cast<int>((info.image_height + 8 * l.luma_v - 1) / (8 * l.luma_v));
    int b = 0;
    for (int y = 0; y < l.luma_v; ++y)
      for (int x = 0; x < l.luma_h; ++x, ++b) {
        l.block_component[b] = 0;
        l.block_x[b] = x;
        l.block_y[b] = y;
      }
    for (int c = 1; c < 3; ++c, ++b) {
      l.block_component[b] = c;
      l.block_x[b] = l.block_y[b] = 0;
    }
    l.mcu_blocks = b;
  }
  for (int c = 0; c < n; ++c) {
    const int dc = comp[c].dc_tbl_no, ac = comp[c].ac_tbl_no, q = comp[c].quant_tbl_no;
    if (dc < 0 || dc > 3 || ac < 0 || ac > 3 || q < 0 || q >= NUM_QUANT_TBLS || !info.quant_tbl_ptrs[q]) return 0;
    if (!build_huffman(info.dc_huff_tbl_ptrs[dc], l.dc_tables[dc]) ||
        !build_huffman(info.ac_huff_tbl_ptrs[ac], l.ac_tables[ac]))
      return 0;
    l.comps[c].dc = &l.dc_tables[dc];
    l.comps[c].ac = &l.ac_tables[ac];
    // One sample of each block for each sample of the first component.
    component& k = l.comps[c];
    k.across = c == 0 ? scale : l.luma_h * scale;
    k.down = c == 0 ? scale : l.luma_v * scale;
    make_quarter_cosines();
    for (int i = 0; i < 64; ++i) {
      const int u = i % 8, v = i / 8;
      const double step = info.quant_tbl_ptrs[q]->quantval[i];
      k.quarter_weight[i] = static_cast<float>(step * quarter_cosine[u] * quarter_cosine[v]);
      for (int cell = 0; cell < 4; ++cell)
        k.cell_across[i][cell] = cell < k.across ? static_cast<float>(step * cell_cosine(u, cell, k.across)) : 0;
    }
    for (int v = 0; v < 8; ++v)
      for (int cell = 0; cell < 4; ++cell)
        k.cell_down[v][cell] = cell < k.down ? static_cast<float>(cell_cosine(v, cell, k.down)) : 0;
  }

  l.phase_free = true;
  for (int b = 1; b < l.mcu_blocks; ++b) {
    const component& first = l.comps[l.block_component[0]];
    const component& other = l.comps[l.block_component[b]];
    l.phase_free &= first.dc == other.dc && first.ac == other.ac;
  }

  report.format = "JPEG";
  report.source_width = static_cast<int>(info.image_width);
  report.source_height = static_cast<int>(info.image_height);
  report.orientation = orientation_upright;
  report.scale_num = static_cast<int>(info.scale_num);
  report.scale_denom = static_cast<int>(info.scale_denom);
  report.decoded_width = l.out_width;
  report.decoded_height = l.out_height;
  return static_cast<size_t>(info.src->next_input_byte - data);
}

// Takes the stuffed zero bytes out of the coded data from start on, in
// place, noting where each restart interval starts; ends at the first
// other marker. Returns the data's length, or 0 when its restart markers
// are out of order.
size_t unstuff(uint8_t* data, size_t start, size_t size) {
  interval_starts.assign(1, 0);
  uint8_t* out = data + start;
  const uint8_t* in = data + start;
  const uint8_t* end = data + size;
  uint8_t* const first = out;
  int next_marker = 0;
  while (in < end) {
    const uint8_t* mark = static_cast<const uint8_t*>(std::memchr(in, 0xFF, static_cast<size_t>(end - in)));
    const uint8_t* run_end = mark ? mark : end;
    std::memmove(out, in, static_cast<size_t>(run_end - in));
    out += run_end - in;
    in = run_end;
    if (!mark) break;
    // 0xFF: a stuffed byte, fill bytes, a restart marker, or the end.
    const uint8_t* p = in + 1;
    while (p < end && *p == 0xFF) ++p;
    if (p >= end) break;
    if (*p == 0x00) {
      *out++ = 0xFF;
      in = p + 1;
    } else if (*p >= 0xD0 && *p <= 0xD7) {
      if (*p - 0xD0 != next_marker) return 0;
      next_marker = (next_marker + 1) & 7;
      interval_starts.push_back(static_cast<uint64_t>(out - first) * 8);
      in = p + 1;
    } else {
      break;
    }
  }
  size_t length = static_cast<size_t>(out - first);
  std::memset(out, 0, band_padding);
  return length;
}

}  // namespace

int decode_jpeg_in_bands(uint8_t* data, size_t size, picture_fitter& fitter, fitted_picture& out,
                         decode_report& report) {
  if (!jpeg_bands_allowed) return bands_unsuitable;
  jpeg_decompress_struct info;
  header_failure failure;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = on_header_error;
  failure.manager.emit_message = on_header_message;
  size_t start = read_headers(info, failure, data, size, report);
  jpeg_destroy_decompress(&info);
  if (start == 0 || start >= size) return bands_unsuitable;

  const size_t length = unstuff(data, start, size);
  if (length == 0) return bands_unsuitable;
  coded = data + start;
  coded_bits = static_cast<uint64_t>(length) * 8;
  const int64_t total_mcus = static_cast<int64_t>(shape.mcus_across) * shape.mcus_down;
  const unsigned interval = shape.restart_interval;
  if (interval && static_cast<int64_t>(interval_starts.size()) != (total_mcus + interval - 1) / interval)
    return bands_unsuitable;

  // How many bands: a thread each, each with enough data to be worth it.
  int count = static_cast<int>(std::min<size_t>(length / min_band_bytes, max_bands));
  count = std::min(count, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  if (interval) count = std::min<int64_t>(count, static_cast<int64_t>(interval_starts.size()));
  if (count < 2) return bands_unsuitable;

  // The fitted picture's place and its weights.
  fitter.begin(report.source_width, report.source_height, shape.out_width, shape.out_height, out);
  fitted_width = out.width;
  fitted_height = out.height;
  sum_stride = (fitted_width + 1) * 3;
  fitted_out = &out;
  pixel_weight = static_cast<uint64_t>(shape.out_width) * static_cast<uint64_t>(shape.out_height);
  pixel_reciprocal = 1.0 / static_cast<double>(pixel_weight);
  weigh(shape.out_width, fitted_width, column_target, column_weight);
  weigh(shape.out_height, fitted_height, row_target, row_weight);
  column_step = static_cast<uint32_t>(fitted_width);
  row_step = static_cast<uint32_t>(fitted_height);

  if (interval) {
    // Cut at restart markers: each band starts an interval, its DC values
    // at zero.
    const size_t intervals = interval_starts.size();
    for (int i = 0; i < count; ++i) {
      size_t first = intervals * static_cast<size_t>(i) / static_cast<size_t>(count);
      bands[i].start = cursor{};
      bands[i].start.pos = interval_starts[first];
      bands[i].start.block = static_cast<int64_t>(first) * interval * shape.mcu_blocks;
    }
    place_bands(count);
    if (!on_threads(count, [](int i) { decode_band(bands[i]); })) {
      fitter.finish();
      return bands_unsuitable;
    }
  } else {
    // Each band guesses and meets the next band's guess; when all have
    // met, the bands are tied together and each decodes its own.
    for (int i = 0; i < count; ++i) {
      bands[i].begin_pos = length * static_cast<uint64_t>(i) / static_cast<uint64_t>(count) * 8;
      bands[i].end_pos = length * static_cast<uint64_t>(i + 1) / static_cast<uint64_t>(count) * 8;
      bands[i].guessed.store(false);
      bands[i].failed = true;
    }
    // The last band to meet ties them all, then each decodes its own.
    bool tied = false;
    auto tie = [count, &tied]() noexcept {
      tied = tie_bands(count);
      if (tied) place_bands(count);
    };
    std::barrier<decltype(tie)> all_met(count, tie);
    const bool ran = on_threads(count, [count, &all_met, &tied](int i) {
      band& b = bands[i];
      if (i > 0) {
        record_guess(b);
      } else {
        b.path = cursor{};
        b.path_block = 0;
        b.path_dc = {};
        b.guess_count = 0;
      }
      b.guessed.store(true, std::memory_order_release);
      b.guessed.notify_one();
      if (i + 1 < count) {
        band& next = bands[i + 1];
        next.guessed.wait(false, std::memory_order_acquire);
        meet_next(b, next);
      }
      all_met.arrive_and_wait();
      if (tied) decode_band(b);
    });
    if (!ran || !tied) {
      fitter.finish();
      return bands_unsuitable;
    }
  }
  for (int i = 0; i < count; ++i)
    if (bands[i].failed) {
      fitter.finish();
      return bands_unsuitable;
    }
  // The shared rows: each band's part added up, then written out.
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < shared_rows; ++k)
      if (bands[i].own_row_index[k] >= 0) {
        uint32_t* row = sums.data() + static_cast<size_t>(bands[i].own_row_index[k]) * sum_stride;
        for (int x = 0; x < sum_stride; ++x) row[x] += bands[i].own_rows[k][x];
      }
  std::array<bool, screen_height + 1> written{};
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < shared_rows; ++k) {
      const int y = bands[i].own_row_index[k];
      if (y < 0 || y >= fitted_height || written[y]) continue;
      write_fitted_row(sums.data() + static_cast<size_t>(y) * sum_stride, y);
      written[y] = true;
    }
  fitter.finish();
  const int mcu_samples = shape.luma_h * shape.luma_v * shape.scale * shape.scale + 2 * shape.scale * shape.scale;
  report.buffer_bytes = static_cast<size_t>(count) * static_cast<size_t>(mcu_samples);
  return bands_ok;
}

}  // namespace tov::loader
