// The scan decoder of progressive JPEGs: the markers walked from the
// file's start (Huffman tables and restart intervals as they come, each
// scan's coded data unstuffed and decoded), the four kinds of scan (the
// first bits and the refinement of DC values, the first bits and the
// refinement of a band of AC coefficients) added into each block's cell
// means, and at the end the picture's rows made of the means and fitted.
#include "loader/jpeg_bands/jpeg_scans.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "loader/jpeg_bands/block_means.h"
#include "loader/jpeg_bands/jpeg_huffman.h"
#include "loader/jpeg_bands/jpeg_layout.h"
#include "loader/picture/memory_bound.h"
#include "loader/picture/workers.h"

namespace tov::loader {

bool jpeg_scans_allowed = true;

namespace {

// The most cells of a block: 4 x 4 (chroma halved each way, at 2/8).
constexpr int max_cells = 16;

// What one component's blocks keep, over the grid of whole MCUs: the means
// of their cells, and (where AC coefficients count) which coefficients
// are not zero and which of those are negative, by zigzag index.
struct component_blocks {
  int h = 1, v = 1;                   // blocks across and down one MCU
  int across = 0, down = 0;           // blocks of the grid of whole MCUs
  int coded_across = 0, coded_down = 0;  // the blocks a scan of this component alone codes
  int cells = 1;                      // means a block
  size_t count = 0;                   // blocks
  // The DC values, apart from the AC coefficients' share in the means, so
  // that the scans of DC values and those of one component's AC
  // coefficients can be decoded at once.
  std::unique_ptr<int32_t[]> dc;
  std::unique_ptr<float[]> means;
  std::unique_ptr<uint64_t[]> nonzero, negative;
  // Each coefficient's share (zigzag index) in each cell's mean.
  std::array<std::array<float, max_cells>, 64> weight{};

  // Adds amount of coefficient k of block b into its means.
  void add(size_t b, int k, float amount) {
    float* m = means.get() + b * static_cast<size_t>(cells);
    const float* w = weight[k].data();
    if (cells == 4) {
      m[0] += amount * w[0];
      m[1] += amount * w[1];
      m[2] += amount * w[2];
      m[3] += amount * w[3];
    } else {
      for (int q = 0; q < cells; ++q) m[q] += amount * w[q];
    }
  }
};

// One scan: its header, the tables it is coded with (as they stood when
// it came), the restart interval then, and where its coded data lies.
struct scan_header {
  int count = 0;                  // components in it
  std::array<int, 4> comp{};      // their indices in the frame
  std::array<const huffman*, 4> dc{}, ac{};  // each one's tables
  int ss = 0, se = 0, ah = 0, al = 0;
  unsigned restart_interval = 0;
  size_t at = 0, end = 0;         // its coded data in the file, to the marker after it
};

// The work of one thread: the scans of the DC values, or those of one
// component's AC coefficients, in the file's order, and what it needs to
// read their coded data.
struct scan_chain {
  std::vector<const scan_header*> scans;
  std::vector<uint8_t> data;            // a scan's coded data, unstuffed
  std::vector<uint64_t> interval_starts;
  bool whole = true;
};

// The coded data of a scan, read a bit at a time or a code at a time.
struct bit_reader {
  const uint8_t* data = nullptr;
  uint64_t pos = 0;

  uint64_t word() const { return bits_at(data, pos); }
  uint32_t bits(int n) {
    if (n == 0) return 0;
    const uint32_t v = static_cast<uint32_t>(word() >> (64 - n));
    pos += static_cast<uint64_t>(n);
    return v;
  }
  int bit() { return static_cast<int>(bits(1)); }
  // The next symbol of h; -1 for bits that are no code.
  int symbol(const huffman& h) {
    int length = 0;
    const int s = decode_symbol(h, word(), length);
    if (s >= 0) pos += static_cast<uint64_t>(length);
    return s;
  }
};

class scan_decoder {
 public:
  scan_decoder(const uint8_t* data, size_t size, const layout& shape) : data_(data), size_(size), shape_(shape) {}

  // Makes the blocks' records; false when there is no memory for them.
  bool prepare() {
    // Blocks of one cell each need their DC values alone.
    dc_only_ = true;
    for (int c = 0; c < shape_.components; ++c)
      dc_only_ &= shape_.comps[c].cells.across * shape_.comps[c].cells.down == 1;
    // The records, with the file and a scan's unstuffed copy of its data,
    // within the bound on memory; a larger picture is libjpeg's to refuse.
    size_t total = 2 * size_;
    for (int c = 0; c < shape_.components; ++c) {
      const size_t blocks = static_cast<size_t>(shape_.mcus_across) * shape_.mcus_down *
                            (c == 0 ? static_cast<size_t>(shape_.luma_h) * shape_.luma_v : 1);
      const size_t cells = static_cast<size_t>(shape_.comps[c].cells.across) * shape_.comps[c].cells.down;
      total += blocks * (sizeof(int32_t) + (dc_only_ ? 0 : cells * sizeof(float) + 2 * sizeof(uint64_t)));
    }
    if (total > max_decoding_bytes) return false;
    for (int c = 0; c < shape_.components; ++c) {
      component_blocks& k = blocks_[c];
      k.h = c == 0 ? shape_.luma_h : 1;
      k.v = c == 0 ? shape_.luma_v : 1;
      k.across = shape_.mcus_across * k.h;
      k.down = shape_.mcus_down * k.v;
      // A component's own size: the picture's at its sampling, in blocks.
      const int width = (shape_.image_width * k.h + shape_.luma_h - 1) / shape_.luma_h;
      const int height = (shape_.image_height * k.v + shape_.luma_v - 1) / shape_.luma_v;
      k.coded_across = (width + 7) / 8;
      k.coded_down = (height + 7) / 8;
      const cell_weights& w = shape_.comps[c].cells;
      k.cells = w.across * w.down;
      for (int z = 0; z < 64; ++z) {
        const int n = natural_order[z];
        for (int qy = 0; qy < w.down; ++qy)
          for (int qx = 0; qx < w.across; ++qx)
            k.weight[z][qy * w.across + qx] = w.cell_across[n][qx] * w.cell_down[n / 8][qy];
      }
      k.count = static_cast<size_t>(k.across) * static_cast<size_t>(k.down);
      k.dc.reset(new (std::nothrow) int32_t[k.count]());
      if (!k.dc) return false;
      if (!dc_only_) {
        k.means.reset(new (std::nothrow) float[k.count * static_cast<size_t>(k.cells)]());
        k.nonzero.reset(new (std::nothrow) uint64_t[k.count]());
        k.negative.reset(new (std::nothrow) uint64_t[k.count]());
        if (!k.means || !k.nonzero || !k.negative) return false;
      }
    }
    return true;
  }

  // Walks the markers from the file's start into the list of scans. False
  // for a file this decoder does not take or cannot read whole.
  bool find_scans() {
    size_t at = 2;  // past the start of image
    for (;;) {
      // Cut short after a scan: what came stands, as libjpeg has it.
      if (at + 4 > size_) return !scans_.empty();
      if (data_[at] != 0xFF) return false;
      while (at < size_ && data_[at] == 0xFF) ++at;
      if (at >= size_) return !scans_.empty();
      const int marker = data_[at++];
      if (marker == 0xD9) return !scans_.empty();  // end of image
      if (at + 2 > size_) return false;
      const size_t length = static_cast<size_t>(data_[at] << 8 | data_[at + 1]);
      if (length < 2 || at + length > size_) return false;
      const uint8_t* segment = data_ + at + 2;
      const size_t bytes = length - 2;
      at += length;
      if (marker == 0xC4) {
        if (!read_tables(segment, bytes)) return false;
      } else if (marker == 0xDD) {
        if (bytes < 2) return false;
        restart_interval_ = static_cast<unsigned>(segment[0] << 8 | segment[1]);
      } else if (marker == 0xDA) {
        scans_.emplace_back();
        scan_header& scan = scans_.back();
        if (!read_scan_header(segment, bytes, scan)) return false;
        scan.restart_interval = restart_interval_;
        scan.at = at;
        scan.end = data_end(at);
        at = scan.end;
      } else if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xC8 || marker == 0xCC) {
        return false;  // no segment of a known kind
      }
      // Others (the frame, quantisation tables, application data,
      // comments) are read already or not needed.
    }
  }

  // Decodes the scans: those of the DC values on one thread, each
  // component's AC coefficients on another (at 1/8 they are passed over).
  bool decode_scans() {
    const int chains = dc_only_ ? 1 : 1 + shape_.components;
    for (const scan_header& scan : scans_)
      if (scan.ss == 0) chains_[0].scans.push_back(&scan);
      else if (!dc_only_) chains_[1 + scan.comp[0]].scans.push_back(&scan);
    start_workers(chains);
    run_on_workers(chains, [this](int part) {
      scan_chain& chain = chains_[part];
      for (const scan_header* scan : chain.scans)
        if (chain.whole) chain.whole = decode_scan(*scan, chain);
    });
    for (int i = 0; i < chains; ++i)
      if (!chains_[i].whole) return false;
    return true;
  }

  // The picture's rows from the blocks' means, into the fitter.
  void fit(picture_fitter& fitter) {
    const int s = shape_.scale;
    const int across = shape_.luma_h * s, down = shape_.luma_v * s;
    const int width = shape_.out_width;
    std::vector<uint8_t> samples(static_cast<size_t>(shape_.mcus_across) * across * down * 3);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
    const size_t stride = static_cast<size_t>(shape_.mcus_across) * across;  // samples a row, each component
    uint8_t* plane[3] = {samples.data(), samples.data() + stride * down, samples.data() + 2 * stride * down};
    for (int my = 0; my < shape_.mcus_down; ++my) {
      // Every component's samples of this MCU row at the output's size.
      for (int c = 0; c < shape_.components; ++c) {
        const component_blocks& k = blocks_[c];
        const cell_weights& w = shape_.comps[c].cells;
        for (int by = 0; by < k.v; ++by)
          for (int bx = 0; bx < k.across; ++bx) {
            const size_t b = static_cast<size_t>(my * k.v + by) * static_cast<size_t>(k.across) + static_cast<size_t>(bx);
            const float* m = dc_only_ ? nullptr : k.means.get() + b * static_cast<size_t>(k.cells);
            const float dc = static_cast<float>(k.dc[b]);
            uint8_t* out = plane[c] + static_cast<size_t>(by * w.down) * stride + static_cast<size_t>(bx * w.across);
            for (int qy = 0; qy < w.down; ++qy)
              for (int qx = 0; qx < w.across; ++qx) {
                const int q = qy * w.across + qx;
                out[qy * stride + qx] = sample_of((m ? m[q] : 0.0f) + dc * k.weight[0][q]);
              }
          }
      }
      for (int j = 0; j < down && my * down + j < shape_.out_height; ++j) {
        const uint8_t* y = plane[0] + static_cast<size_t>(j) * stride;
        const uint8_t* cb = plane[1] + static_cast<size_t>(j) * stride;
        const uint8_t* cr = plane[2] + static_cast<size_t>(j) * stride;
        uint8_t* px = rgb.data();
        for (int x = 0; x < width; ++x, px += 3) {
          int r = y[x], g = y[x], b = y[x];
          if (shape_.components == 3) {
            if (shape_.ycc) {
              ycc_to_rgb(y[x], cb[x], cr[x], r, g, b);
            } else {
              g = cb[x];
              b = cr[x];
            }
          }
          px[0] = static_cast<uint8_t>(r);
          px[1] = static_cast<uint8_t>(g);
          px[2] = static_cast<uint8_t>(b);
        }
        fitter.row(rgb.data());
      }
    }
  }

  // Bytes the blocks' records take.
  size_t held_bytes() const {
    size_t total = 0;
    for (int c = 0; c < shape_.components; ++c) {
      const component_blocks& k = blocks_[c];
      total += k.count * (sizeof(int32_t) + (dc_only_ ? 0 : k.cells * sizeof(float) + 2 * sizeof(uint64_t)));
    }
    for (const scan_chain& chain : chains_) total += chain.data.capacity();
    return total;
  }

 private:
  // A DHT segment: one table or more.
  bool read_tables(const uint8_t* p, size_t bytes) {
    while (bytes > 0) {
      if (bytes < 17) return false;
      const int kind = p[0] >> 4, slot = p[0] & 15;
      if (kind > 1 || slot > 3) return false;
      JHUFF_TBL table{};
      int total = 0;
      for (int i = 1; i <= 16; ++i) {
        table.bits[i] = p[i];
        total += p[i];
      }
      if (total > 256 || bytes < 17 + static_cast<size_t>(total)) return false;
      std::memcpy(table.huffval, p + 17, static_cast<size_t>(total));
      // A table of its own: scans before this one keep the one they had.
      std::unique_ptr<huffman> h(new (std::nothrow) huffman);
      if (!h || !build_huffman(&table, *h)) return false;
      (kind == 0 ? dc_tables_ : ac_tables_)[slot] = h.get();
      tables_.push_back(std::move(h));
      p += 17 + total;
      bytes -= 17 + static_cast<size_t>(total);
    }
    return true;
  }

  // An SOS segment, checked against the frame and the kinds of scan a
  // progressive file may have.
  bool read_scan_header(const uint8_t* p, size_t bytes, scan_header& scan) {
    if (bytes < 1) return false;
    scan.count = p[0];
    if (scan.count < 1 || scan.count > shape_.components || bytes != 4 + 2 * static_cast<size_t>(scan.count))
      return false;
    for (int i = 0; i < scan.count; ++i) {
      const int id = p[1 + 2 * i];
      int c = 0;
      while (c < shape_.components && shape_.component_ids[c] != id) ++c;
      if (c == shape_.components) return false;
      scan.comp[i] = c;
      const int dc = p[2 + 2 * i] >> 4, ac = p[2 + 2 * i] & 15;
      if (dc > 3 || ac > 3) return false;
      scan.dc[i] = dc_tables_[dc];
      scan.ac[i] = ac_tables_[ac];
    }
    const uint8_t* q = p + 1 + 2 * scan.count;
    scan.ss = q[0];
    scan.se = q[1];
    scan.ah = q[2] >> 4;
    scan.al = q[2] & 15;
    if (scan.ss > scan.se || scan.se > 63 || scan.al > 13) return false;
    if (scan.ss == 0 && scan.se != 0) return false;       // DC with AC in one scan
    if (scan.ss > 0 && scan.count != 1) return false;    // AC scans have one component
    if (scan.ah != 0 && scan.ah != scan.al + 1) return false;
    for (int i = 0; i < scan.count; ++i) {
      if (scan.ss == 0 && scan.ah == 0 && !scan.dc[i]) return false;
      if (scan.ss > 0 && !scan.ac[i]) return false;
    }
    return true;
  }

  // Where the coded data from at ends: at the first marker that is not a
  // restart marker (or the file's end).
  size_t data_end(size_t at) const {
    for (size_t i = at;;) {
      const uint8_t* mark = static_cast<const uint8_t*>(std::memchr(data_ + i, 0xFF, size_ - i));
      if (!mark) return size_;
      i = static_cast<size_t>(mark - data_) + 1;
      while (i < size_ && data_[i] == 0xFF) ++i;
      if (i >= size_) return size_;
      if (data_[i] != 0x00 && (data_[i] < 0xD0 || data_[i] > 0xD7)) return static_cast<size_t>(mark - data_);
    }
  }

  // Decodes one scan with the chain's buffers; false for data that is
  // broken or cut short.
  bool decode_scan(const scan_header& scan, scan_chain& chain) {
    const size_t bytes = scan.end - scan.at;
    chain.data.resize(bytes + coded_padding);
    size_t end = 0;
    const long length = unstuff_scan(data_ + scan.at, bytes, chain.data.data(), chain.interval_starts, end);
    if (length < 0) return false;
    std::memset(chain.data.data() + length, 0, coded_padding);
    const std::vector<uint64_t>& interval_starts = chain.interval_starts;
    const unsigned restart_interval = scan.restart_interval;
    const uint64_t limit = static_cast<uint64_t>(length) * 8;
    bit_reader in{chain.data.data(), 0};
    // The MCUs (blocks, for one component) between restart markers.
    const bool single = scan.count == 1;
    const component_blocks& only = blocks_[scan.comp[0]];
    const int64_t units = single ? static_cast<int64_t>(only.coded_across) * only.coded_down
                                 : static_cast<int64_t>(shape_.mcus_across) * shape_.mcus_down;
    const int64_t interval = restart_interval ? restart_interval : units;
    if (static_cast<int64_t>(interval_starts.size()) < (units + interval - 1) / interval) return false;
    std::array<int, 4> predicted{};
    int eob_run = 0;
    for (int64_t unit = 0; unit < units; ++unit) {
      if (restart_interval && unit % interval == 0 && unit > 0) {
        in.pos = interval_starts[static_cast<size_t>(unit / interval)];
        predicted = {};
        eob_run = 0;
      }
      if (single) {
        const int bx = static_cast<int>(unit % only.coded_across), by = static_cast<int>(unit / only.coded_across);
        if (!decode_unit(scan, 0, static_cast<size_t>(by) * static_cast<size_t>(only.across) + static_cast<size_t>(bx),
                         in, predicted[0], eob_run))
          return false;
      } else {
        const int mx = static_cast<int>(unit % shape_.mcus_across), my = static_cast<int>(unit / shape_.mcus_across);
        for (int i = 0; i < scan.count; ++i) {
          const int c = scan.comp[i];
          const component_blocks& k = blocks_[c];
          for (int y = 0; y < k.v; ++y)
            for (int x = 0; x < k.h; ++x) {
              const size_t b = static_cast<size_t>(my * k.v + y) * static_cast<size_t>(k.across) +
                               static_cast<size_t>(mx * k.h + x);
              if (!decode_unit(scan, i, b, in, predicted[i], eob_run)) return false;
            }
        }
      }
      if (in.pos > limit) return false;  // past the data: cut short or broken
    }
    return true;
  }

  // One block of a scan, as the scan's kind says.
  bool decode_unit(const scan_header& scan, int i, size_t b, bit_reader& in, int& predicted, int& eob_run) {
    component_blocks& k = blocks_[scan.comp[i]];
    if (scan.ss == 0) {
      if (scan.ah == 0) {
        // The DC value's first bits: its difference from the one before.
        const int s = in.symbol(*scan.dc[i]);
        if (s < 0 || s > 15) return false;
        const int diff = s ? extend(in.bits(s), s) : 0;
        predicted += diff;
        k.dc[b] = predicted * (1 << scan.al);
      } else if (in.bit()) {
        k.dc[b] += 1 << scan.al;
      }
      return true;
    }
    if (scan.ah == 0) return first_ac(scan, k, b, in, eob_run);
    return refine_ac(scan, k, b, in, eob_run);
  }

  // A band of AC coefficients' first bits.
  bool first_ac(const scan_header& scan, component_blocks& k, size_t b, bit_reader& in, int& eob_run) {
    if (eob_run > 0) {
      --eob_run;
      return true;
    }
    const huffman& h = *scan.ac[0];
    for (int z = scan.ss; z <= scan.se; ++z) {
      const int rs = in.symbol(h);
      if (rs < 0) return false;
      const int r = rs >> 4, s = rs & 15;
      if (s) {
        z += r;
        if (z > scan.se) return false;
        const int value = extend(in.bits(s), s) * (1 << scan.al);
        k.nonzero[b] |= uint64_t{1} << z;
        if (value < 0) k.negative[b] |= uint64_t{1} << z;
        k.add(b, z, static_cast<float>(value));
      } else if (r == 15) {
        z += 15;
      } else {
        // An end of band for this block and the (1 << r) - 1 + bits after it.
        eob_run = (1 << r) - 1 + static_cast<int>(in.bits(r));
        break;
      }
    }
    return true;
  }

  // One more bit of a band of AC coefficients: a bit for every coefficient
  // already not zero (whether it grows by one step), and new coefficients
  // of one step placed among those still zero. The coefficients are found
  // from the bits of the block's masks, those not zero in order.
  bool refine_ac(const scan_header& scan, component_blocks& k, size_t b, bit_reader& in, int& eob_run) {
    const float step = static_cast<float>(1 << scan.al);
    uint64_t& nonzero = k.nonzero[b];
    uint64_t& negative = k.negative[b];
    // The bits of the coefficients not zero from z up to before end, each
    // growing its coefficient away from zero by one step when set.
    auto correct_up_to = [&](int z, int end) {
      uint64_t todo = nonzero & span(z, end);
      while (todo) {
        const int at = std::countr_zero(todo);
        todo &= todo - 1;
        if (in.bit()) k.add(b, at, (negative >> at) & 1 ? -step : step);
      }
    };
    int z = scan.ss;
    if (eob_run == 0) {
      const huffman& h = *scan.ac[0];
      for (; z <= scan.se; ++z) {
        const int rs = in.symbol(h);
        if (rs < 0) return false;
        const int r = rs >> 4;
        const int s = rs & 15;
        int value = 0;
        if (s) {
          if (s != 1) return false;
          value = in.bit() ? 1 : -1;
        } else if (r != 15) {
          eob_run = (1 << r) + static_cast<int>(in.bits(r));
          break;
        }
        // Past r coefficients still zero (the bits of the ones not zero
        // among them read on the way) to the place of the next one.
        uint64_t zeros = ~nonzero & span(z, scan.se + 1);
        for (int i = 0; i < r && zeros; ++i) zeros &= zeros - 1;
        const int place = zeros ? std::countr_zero(zeros) : scan.se + 1;
        correct_up_to(z, place);
        z = place;
        if (value) {
          if (z > scan.se) return false;
          nonzero |= uint64_t{1} << z;
          if (value < 0) negative |= uint64_t{1} << z;
          k.add(b, z, value * step);
        }
      }
    }
    if (eob_run > 0) {
      // In an end-of-band run: the bits of the coefficients not zero.
      correct_up_to(z, scan.se + 1);
      --eob_run;
    }
    return true;
  }

  // The mask of zigzag indices from up to before end.
  static uint64_t span(int from, int end) {
    if (from >= end) return 0;
    const uint64_t below_end = end >= 64 ? ~uint64_t{0} : (uint64_t{1} << end) - 1;
    return below_end & ~((uint64_t{1} << from) - 1);
  }

  const uint8_t* data_;
  size_t size_;
  const layout& shape_;
  bool dc_only_ = false;
  std::array<component_blocks, 3> blocks_;
  // The tables as defined so far (none yet where null), every table ever
  // defined, and the restart interval so far.
  std::array<const huffman*, 4> dc_tables_{}, ac_tables_{};
  std::vector<std::unique_ptr<huffman>> tables_;
  unsigned restart_interval_ = 0;
  std::vector<scan_header> scans_;
  std::array<scan_chain, 4> chains_;
};

}  // namespace

bool progressive_frame(const uint8_t* head, size_t n) {
  size_t at = 2;  // past the start of image
  while (at + 4 <= n) {
    if (head[at] != 0xFF) return false;
    while (at < n && head[at] == 0xFF) ++at;
    if (at + 3 > n) return false;
    const int marker = head[at];
    if (marker == 0xC2) return true;
    if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xDA)
      return false;  // another frame, or a scan before any
    at += 1 + static_cast<size_t>(head[at + 1] << 8 | head[at + 2]);
  }
  return false;
}

int decode_jpeg_scans(const uint8_t* data, size_t size, picture_fitter& fitter, fitted_picture& out,
                      decode_report& report) {
  if (!jpeg_scans_allowed) return scans_unsuitable;
  std::unique_ptr<layout> shape(new (std::nothrow) layout);
  if (!shape) return scans_unsuitable;
  if (read_jpeg_layout(data, size, *shape, report, jpeg_coding::progressive) == 0) return scans_unsuitable;
  std::unique_ptr<scan_decoder> decoder(new (std::nothrow) scan_decoder(data, size, *shape));
  if (!decoder) return scans_unsuitable;
  if (!decoder->prepare() || !decoder->find_scans() || !decoder->decode_scans()) return scans_unsuitable;
  fitter.begin(report.source_width, report.source_height, shape->out_width, shape->out_height, out);
  decoder->fit(fitter);
  fitter.finish();
  report.buffer_bytes = decoder->held_bytes();
  return scans_ok;
}

}  // namespace tov::loader
