// The band decoder of large baseline JPEGs: the bands' threads, where
// each guesses, meets the next and is tied to the others; the decoding of
// blocks into the means of their cells; and the adding of the means,
// converted to red, green and blue and area-weighted as the fitter does,
// into sums of the fitted picture's rows.
#include "loader/jpeg_bands/jpeg_bands.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "loader/jpeg_bands/block_means.h"
#include "loader/jpeg_bands/jpeg_layout.h"
#include "loader/picture/workers.h"

namespace tov::loader {

bool jpeg_bands_allowed = true;

namespace {

// The most bands (threads; no more than the processors).
constexpr int max_bands = 16;

// Block starts recorded from each band's guess, within which the decoding
// of the band before must meet it.
constexpr int guess_blocks = 1024;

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

// What decode_block keeps of a block: nothing but its DC value, its
// coefficients, or its quarters' sums.
enum class keeping { dc, coefficients, quarters };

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
  const float* weight = k.cells.quarter_weight.data();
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

// Writes fitted row y from its sums, each channel the rounded mean.
void write_fitted_row(const uint32_t* row, int y) {
  uint8_t* dst = fitted_out->rgb.data() + ((fitted_out->top + y) * screen_width + fitted_out->left) * 3;
  for (int x = 0; x < fitted_width * 3; ++x) dst[x] = rounded_mean(row[x], pixel_weight, pixel_reciprocal);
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
  std::atomic<bool> guessed;    // the guesses are recorded
  std::atomic<bool> met_known;  // the meeting with the next band's guess is done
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
          ycc_to_rgb(yv, cb, cr, r, g, bl);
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
      const cell_weights& w = k.cells;
      const int stride = comp == 0 ? luma_across : w.across;
      if (w.across == 1 && w.down == 1) {
        if (!decode_block<keeping::dc>(c, comp, c.dc[comp], nullptr, last, nullptr)) return;
        out[0] = sample_of(static_cast<float>(c.dc[comp]) * w.quarter_weight[0]);
      } else if (w.across == 2 && w.down == 2) {
        if (!decode_block<keeping::quarters>(c, comp, c.dc[comp], nullptr, last, sums)) return;
        quarter_means(sums, out, stride);
      } else {
        if (!decode_block<keeping::coefficients>(c, comp, c.dc[comp], coef, last, nullptr)) return;
        cell_means(coef, last, w, out, stride);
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

// Ties bands 0..n+1 together where each met the next one's guess (the
// next band's true start is the guess it met, its block count and DC
// values those of the band before carried on) and gives the true starts of
// band n and of the one after it (when there is one) in start and after.
// Returns false when a band did not meet the next one's guess.
bool tie_bands(int count, int n, cursor& start, cursor& after) {
  const int blocks = shape.mcu_blocks;
  cursor here{};            // the true start of band i
  int64_t start_index = 0;  // band i's true start in its own decoding
  std::array<int32_t, max_mcu_blocks> start_dc{};  // its guess's DC sums there
  int shift = 0;  // the true block of the MCU minus band i's own
  start = cursor{};
  for (int i = 0; i <= n && i + 1 < count; ++i) {
    const band& b = bands[i];
    if (!b.met) return false;
    const band& next = bands[i + 1];
    const band::guess& g = next.guesses[b.met_index];
    cursor there{};
    there.pos = g.pos;
    there.block = here.block + (b.met_blocks - start_index);
    there.dc = here.dc;
    for (int k = 0; k < blocks; ++k)
      there.dc[shape.block_component[(k + shift) % blocks]] += b.met_dc[k] - start_dc[k];
    const int true_block = (b.met_block + shift) % blocks;
    if (there.block % blocks != true_block || there.block <= here.block) return false;
    shift = (true_block - g.mcu_block + blocks) % blocks;
    start_index = b.met_index;
    start_dc = g.dc;
    here = there;
    if (i + 1 == n) start = here;
    if (i == n) after = there;
  }
  return true;
}

// Gives band i, whose true start is known, its MCU rows (from the first
// one that starts in it to the first that starts in the next band, whose
// start is after) and its fitted rows kept apart: the two at either end,
// which the bands next to it may add into too.
void place_band(int count, int i, const cursor& after) {
  const int64_t row_blocks = static_cast<int64_t>(shape.mcus_across) * shape.mcu_blocks;
  const int sample_rows = shape.luma_v * shape.scale;
  band& b = bands[i];
  b.first_row = (b.start.block + row_blocks - 1) / row_blocks;
  b.end_row = i + 1 < count ? (after.block + row_blocks - 1) / row_blocks : shape.mcus_down;
  b.end_row = std::min<int64_t>(b.end_row, shape.mcus_down);
  b.own_row_index.fill(-1);
  b.top_row = 0;
  b.bottom_row = -1;
  if (b.first_row >= b.end_row) return;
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
      ++kept;
    }
  }
}

}  // namespace

int decode_jpeg_in_bands(uint8_t* data, size_t size, picture_fitter& fitter, fitted_picture& out,
                         decode_report& report, int fewest_bands) {
  if (!jpeg_bands_allowed) return bands_unsuitable;
  const size_t start = read_jpeg_layout(data, size, shape, report);
  if (start == 0 || start >= size) return bands_unsuitable;

  const size_t length = unstuff_coded_data(data, start, size, interval_starts);
  if (length == 0) return bands_unsuitable;
  coded = data + start;
  coded_bits = static_cast<uint64_t>(length) * 8;
  const int64_t total_mcus = static_cast<int64_t>(shape.mcus_across) * shape.mcus_down;
  const unsigned interval = shape.restart_interval;
  if (interval && static_cast<int64_t>(interval_starts.size()) != (total_mcus + interval - 1) / interval)
    return bands_unsuitable;

  // How many bands: a thread each, each with enough data to be worth it.
  int count = static_cast<int>(std::min<size_t>(length / band_min_bytes, max_bands));
  count = std::min(count, start_workers());
  if (interval) count = std::min<int64_t>(count, static_cast<int64_t>(interval_starts.size()));
  if (count < std::max(fewest_bands, 2)) return bands_unsuitable;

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
    run_on_workers(count, [count](int i) {
      place_band(count, i, i + 1 < count ? bands[i + 1].start : bands[i].start);
      decode_band(bands[i]);
    });
  } else {
    // Each band guesses and meets the next band's guess; once the bands
    // before it have met theirs, it is tied to them and decodes its own.
    for (int i = 0; i < count; ++i) {
      bands[i].begin_pos = length * static_cast<uint64_t>(i) / static_cast<uint64_t>(count) * 8;
      bands[i].end_pos = length * static_cast<uint64_t>(i + 1) / static_cast<uint64_t>(count) * 8;
      bands[i].guessed.store(false);
      bands[i].met_known.store(false);
      bands[i].failed = true;
    }
    run_on_workers(count, [count](int i) {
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
      b.met_known.store(true, std::memory_order_release);
      b.met_known.notify_all();
      // The band's start and the next one's are known once every band
      // before it has met its next.
      for (int j = 0; j < i; ++j) bands[j].met_known.wait(false, std::memory_order_acquire);
      cursor after{};
      if (!tie_bands(count, i, b.start, after)) return;
      place_band(count, i, after);
      decode_band(b);
    });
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
        std::fill(row, row + sum_stride, 0u);
      }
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
  // Each band holds one MCU's samples at a time: every component has as
  // many as the first.
  const int mcu_samples = shape.luma_h * shape.luma_v * shape.scale * shape.scale * shape.components;
  report.buffer_bytes = static_cast<size_t>(count) * static_cast<size_t>(mcu_samples);
  return bands_ok;
}

}  // namespace tov::loader
