// The PNG row decoder: the chunks read in order through a buffer (the CRC
// of every chunk whose contents are used checked), the image data of the
// IDAT chunks inflated by ISA-L a row at a time, each row unfiltered
// against the one above and turned into red, green, blue as libpng's path
// turns it (expanded, the low byte of 16-bit samples dropped, grey made
// grey in all three, transparent pixels over black).
#include "loader/decoders/png_rows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "loader/decoders/block_reader.h"
#include "loader/decoders/decode.h"
#include "loader/decoders/own_decoder.h"
#include "loader/decoders/signature.h"
#include "loader/picture/alpha_over_black.h"
#include "loader/picture/row_progress.h"
#include "loader/picture/workers.h"

namespace tov::loader {

bool png_rows_allowed = true;

namespace {

// Chunk types as their four bytes read big-endian.
constexpr uint32_t type_of(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint32_t(uint8_t(name[3]));
}
constexpr uint32_t IHDR = type_of("IHDR"), PLTE = type_of("PLTE"), tRNS = type_of("tRNS"), IDAT = type_of("IDAT"),
                   IEND = type_of("IEND");

// A chunk is critical when the first letter of its type is a capital.
constexpr bool critical(uint32_t type) { return (type & 0x20000000u) == 0; }

uint32_t big_endian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The chunks of the file in order: one chunk's data read (all of it or a
// part at a time) with its CRC gathered, then checked at the chunk's end.
class chunk_reader {
 public:
  explicit chunk_reader(FILE* file) : in_(file) {}

  // Reads the bytes before the first chunk.
  bool signature_ok() {
    uint8_t head[8];
    return in_.read(head, sizeof head) && format_of(head, sizeof head) == picture_format::png;
  }

  // Steps to the next chunk's data (the current one's rest skipped
  // unchecked). False at the end of the file.
  bool next(uint32_t& type, uint32_t& length) {
    if (!in_.skip(left_)) return false;
    left_ = 0;
    if (in_chunk_ && !in_.skip(4)) return false;  // the CRC of a chunk not checked
    uint8_t head[8];
    if (!in_.read(head, sizeof head)) return false;
    length = big_endian(head);
    type = big_endian(head + 4);
    if (length > 0x7FFFFFFFu) return false;
    left_ = length;
    crc_ = crc32_gzip_refl(0, head + 4, 4);
    in_chunk_ = true;
    return true;
  }

  // Reads n bytes of the current chunk's data.
  bool data(uint8_t* out, size_t n) {
    if (n > left_ || !in_.read(out, n)) return false;
    crc_ = crc32_gzip_refl(crc_, out, n);
    left_ -= static_cast<uint32_t>(n);
    return true;
  }

  // The next bytes of the current chunk's data where they lie in the
  // buffer (at most n of them, at least one unless the data is all read).
  const uint8_t* peek(size_t n, size_t& got) {
    got = 0;
    if (left_ == 0) return nullptr;
    const uint8_t* bytes = in_.take(std::min(n, static_cast<size_t>(left_)), got);
    if (!bytes) return nullptr;
    crc_ = crc32_gzip_refl(crc_, bytes, got);
    left_ -= static_cast<uint32_t>(got);
    return bytes;
  }

  // The current chunk's data left unread.
  uint32_t left() const { return left_; }

  // Reads the current chunk's CRC once its data is read: whether it holds.
  bool crc_holds() {
    uint8_t stored[4];
    if (left_ != 0 || !in_.read(stored, sizeof stored)) return false;
    in_chunk_ = false;
    return big_endian(stored) == crc_;
  }

 private:
  block_reader in_;
  uint32_t left_ = 0;      // data bytes of the current chunk not yet read
  uint32_t crc_ = 0;       // of the current chunk's type and data read so far
  bool in_chunk_ = false;  // its CRC not yet read
};

// What the header and the chunks before the image data say.
struct png_header {
  int width = 0, height = 0;
  int depth = 0;       // bits a sample
  int colour = 0;      // colour type: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  int channels = 0;    // samples a pixel
  size_t row_bytes = 0;  // of a row's pixels, without its filter byte
  int filter_step = 0;   // bytes from a byte to the same one of the pixel before (at least 1)
  // The palette laid over black with its alpha (256 entries, the ones the
  // file leaves out black), for colour type 3.
  std::array<uint8_t, 256 * 3> palette{};
  int palette_size = 0;
  bool has_palette = false;
  // The transparent colour of colour types 0 and 2, at the file's depth.
  bool has_key = false;
  std::array<uint16_t, 3> key{};
};

// Reads IHDR's 13 bytes into header; false for a header that is not of
// the common kind.
bool read_header(const uint8_t* h, png_header& header) {
  const uint32_t width = big_endian(h), height = big_endian(h + 4);
  const int depth = h[8], colour = h[9];
  if (h[10] != 0 || h[11] != 0 || h[12] != 0) return false;  // compression, filter, interlace
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(max_side) || height > static_cast<uint32_t>(max_side))
    return false;
  if (static_cast<long long>(width) * height > max_area) return false;
  int channels = 0;
  switch (colour) {
    case 0: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return false; break;
    case 2: channels = 3; if (depth != 8 && depth != 16) return false; break;
    case 3: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return false; break;
    case 4: channels = 2; if (depth != 8 && depth != 16) return false; break;
    case 6: channels = 4; if (depth != 8 && depth != 16) return false; break;
    default: return false;
  }
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);
  header.depth = depth;
  header.colour = colour;
  header.channels = channels;
  header.row_bytes = (static_cast<size_t>(width) * channels * depth + 7) / 8;
  header.filter_step = std::max(1, channels * depth / 8);
  return true;
}

// ---- unfiltering

// Unfilters one row of n bytes in place against the row above (prior, of
// zeros for the first row): the pixel before is step bytes back.
template <int step>
bool unfilter_row(int filter, uint8_t* row, const uint8_t* prior, size_t n) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (size_t i = step; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      return true;
    case 3:
      for (size_t i = 0; i < step && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
      for (size_t i = step; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - step] + prior[i]) >> 1));
      return true;
    case 4:
      for (size_t i = 0; i < step && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      for (size_t i = step; i < n; ++i) {
        // The predictor of the three neighbours nearest to their sum, ties
        // to the left, then above; chosen without branches.
        const int a = row[i - step], b = prior[i], c = prior[i - step];
        const int p = b - c, q = a - c;
        const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = p + q < 0 ? -(p + q) : p + q;
        const int near_bc = pb <= pc ? b : c;
        const int distance_bc = pb <= pc ? pb : pc;
        row[i] = static_cast<uint8_t>(row[i] + (pa <= distance_bc ? a : near_bc));
      }
      return true;
    default:
      return false;
  }
}

bool unfilter(int step, int filter, uint8_t* row, const uint8_t* prior, size_t n) {
  switch (step) {
    case 1: return unfilter_row<1>(filter, row, prior, n);
    case 2: return unfilter_row<2>(filter, row, prior, n);
    case 3: return unfilter_row<3>(filter, row, prior, n);
    case 4: return unfilter_row<4>(filter, row, prior, n);
    case 6: return unfilter_row<6>(filter, row, prior, n);
    case 8: return unfilter_row<8>(filter, row, prior, n);
    default: return false;
  }
}

// ---- rows to red, green, blue

// The sample at index i of a row of samples of depth bits (below 8).
inline unsigned packed_sample(const uint8_t* row, int i, int depth) {
  const int per_byte = 8 / depth;
  const int shift = 8 - depth * (i % per_byte + 1);
  return (row[i / per_byte] >> shift) & ((1u << depth) - 1);
}

// Turns an unfiltered row into red, green, blue in rgb; returns the row to
// hand the fitter (row itself for 8-bit RGB without a transparent colour).
const uint8_t* to_rgb(const png_header& h, const uint8_t* row, uint8_t* rgb) {
  const int w = h.width;
  const bool wide = h.depth == 16;
  switch (h.colour) {
    case 0: {  // grey
      if (h.depth < 8) {
        const unsigned scale = 255u / ((1u << h.depth) - 1);
        const unsigned key = h.key[0] & ((1u << h.depth) - 1);
        for (int x = 0; x < w; ++x, rgb += 3) {
          const unsigned s = packed_sample(row, x, h.depth);
          const uint8_t g = h.has_key && s == key ? 0 : static_cast<uint8_t>(s * scale);
          rgb[0] = rgb[1] = rgb[2] = g;
        }
      } else {
        const unsigned key = wide ? h.key[0] : (h.key[0] & 0xFFu);
        for (int x = 0; x < w; ++x, rgb += 3) {
          const unsigned s = wide ? (unsigned(row[x * 2]) << 8 | row[x * 2 + 1]) : row[x];
          const uint8_t g = h.has_key && s == key ? 0 : row[wide ? x * 2 : x];
          rgb[0] = rgb[1] = rgb[2] = g;
        }
      }
      return rgb - w * 3;
    }
    case 2: {  // red, green, blue
      if (!wide && !h.has_key) return row;
      if (!wide) {
        const unsigned r = h.key[0] & 0xFFu, g = h.key[1] & 0xFFu, b = h.key[2] & 0xFFu;
        for (int x = 0; x < w; ++x, rgb += 3, row += 3) {
          const bool clear = row[0] == r && row[1] == g && row[2] == b;
          rgb[0] = clear ? 0 : row[0];
          rgb[1] = clear ? 0 : row[1];
          rgb[2] = clear ? 0 : row[2];
        }
      } else {
        for (int x = 0; x < w; ++x, rgb += 3, row += 6) {
          const bool clear = h.has_key && (unsigned(row[0]) << 8 | row[1]) == h.key[0] &&
                             (unsigned(row[2]) << 8 | row[3]) == h.key[1] &&
                             (unsigned(row[4]) << 8 | row[5]) == h.key[2];
          rgb[0] = clear ? 0 : row[0];
          rgb[1] = clear ? 0 : row[2];
          rgb[2] = clear ? 0 : row[4];
        }
      }
      return rgb - w * 3;
    }
    case 3: {  // palette, already over black
      for (int x = 0; x < w; ++x, rgb += 3) {
        const unsigned i = h.depth == 8 ? row[x] : packed_sample(row, x, h.depth);
        std::memcpy(rgb, &h.palette[i * 3], 3);
      }
      return rgb - w * 3;
    }
    case 4: {  // grey and alpha
      const int step = wide ? 4 : 2;
      for (int x = 0; x < w; ++x, rgb += 3, row += step) {
        const uint8_t g = over_black(row[0], row[wide ? 2 : 1]);
        rgb[0] = rgb[1] = rgb[2] = g;
      }
      return rgb - w * 3;
    }
    default: {  // red, green, blue and alpha
      const int step = wide ? 8 : 4, apart = wide ? 2 : 1;
      for (int x = 0; x < w; ++x, rgb += 3, row += step) {
        const unsigned a = row[3 * apart];
        rgb[0] = over_black(row[0], a);
        rgb[1] = over_black(row[apart], a);
        rgb[2] = over_black(row[2 * apart], a);
      }
      return rgb - w * 3;
    }
  }
}

// ---- the chunks before the image data

// Reads the chunks up to the first IDAT into header; false for a file not
// of the common kind.
bool read_up_to_image(chunk_reader& chunks, png_header& header) {
  if (!chunks.signature_ok()) return false;
  uint32_t type = 0, length = 0;
  uint8_t ihdr[13];
  if (!chunks.next(type, length) || type != IHDR || length != 13 || !chunks.data(ihdr, 13) || !chunks.crc_holds())
    return false;
  if (!read_header(ihdr, header)) return false;
  bool seen_palette = false, seen_transparency = false;
  std::array<uint8_t, 256> alpha;
  alpha.fill(0xFF);
  for (;;) {
    if (!chunks.next(type, length)) return false;
    if (type == IDAT) break;
    if (type == PLTE) {
      if (seen_palette || seen_transparency || length == 0 || length % 3 != 0 || length > 256 * 3) return false;
      seen_palette = true;
      if (header.colour != 3) continue;  // a suggestion for other kinds, not used
      if (!chunks.data(header.palette.data(), length) || !chunks.crc_holds()) return false;
      header.palette_size = static_cast<int>(length / 3);
      if (header.palette_size > 1 << header.depth) return false;
      header.has_palette = true;
    } else if (type == tRNS) {
      if (seen_transparency) return false;
      seen_transparency = true;
      uint8_t bytes[256];
      if (header.colour == 3) {
        if (!header.has_palette || length == 0 || length > static_cast<uint32_t>(header.palette_size)) return false;
        if (!chunks.data(bytes, length) || !chunks.crc_holds()) return false;
        std::copy(bytes, bytes + length, alpha.begin());
      } else if (header.colour == 0 || header.colour == 2) {
        const uint32_t expected = header.colour == 0 ? 2 : 6;
        if (length != expected || !chunks.data(bytes, length) || !chunks.crc_holds()) return false;
        for (uint32_t i = 0; i < expected / 2; ++i) header.key[i] = static_cast<uint16_t>(bytes[i * 2] << 8 | bytes[i * 2 + 1]);
        header.has_key = true;
      } else {
        return false;  // transparency twice over
      }
    } else if (critical(type)) {
      return false;  // IEND before the image, or a kind not known here
    }
  }
  if (header.colour == 3) {
    if (!header.has_palette) return false;
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) header.palette[i * 3 + c] = over_black(header.palette[i * 3 + c], alpha[i]);
  }
  return true;
}

// ---- the image data

// Inflates the next row (its filter byte and row_bytes) into out, reading
// on through the IDAT chunks when the inflater has used up its input and
// made no more output. False when the data ends first or is broken.
bool inflate_row(chunk_reader& chunks, inflate_state& state, uint8_t* out, size_t bytes) {
  size_t got = 0;
  while (got < bytes) {
    state.next_out = out + got;
    state.avail_out = static_cast<uint32_t>(bytes - got);
    const uint32_t input = state.avail_in;
    const int result = isal_inflate(&state);
    if (result < 0 || result == ISAL_NEED_DICT) return false;
    const size_t now = bytes - got - state.avail_out;
    got += now;
    if (got == bytes) break;
    if (state.block_state == ISAL_BLOCK_FINISH) return false;
    if (now > 0 || state.avail_in != input) continue;
    if (state.avail_in > 0) return false;  // no way on
    while (chunks.left() == 0) {
      uint32_t type = 0, length = 0;
      if (!chunks.crc_holds() || !chunks.next(type, length) || type != IDAT) return false;
    }
    size_t n = 0;
    state.next_in = const_cast<uint8_t*>(chunks.peek(file_block_bytes, n));
    state.avail_in = static_cast<uint32_t>(n);
    if (n == 0) return false;
  }
  return true;
}

// Pictures of at least this much image data are decoded on two or three
// threads at once: one inflates the rows, one unfilters them, one fits
// them (with two threads, the second does both), each a few rows behind
// the one before.
constexpr size_t pipelined_bytes = 1 << 20;

// Rows in the ring between the threads (the one being fitted, the ones
// unfiltered before it, the one above the row being unfiltered, and the
// rest for the inflater to run ahead into).
constexpr int ring_rows = 32;

// One decoding's state, on the heap (the inflater's state is large): the
// rows inflated and not yet fitted in a ring, each unfiltered in place
// against the row before it, and how far each thread has got.
struct png_job {
  chunk_reader* chunks = nullptr;
  const png_header* header = nullptr;
  picture_fitter* fitter = nullptr;
  inflate_state state;
  size_t stride = 0;            // bytes of a row in the ring: filter byte, pixels
  std::vector<uint8_t> ring;    // ring_rows + 1 rows: a row of zeros above the first
  std::vector<uint8_t> rgb;
  row_progress inflated, unfiltered, fitted;
  std::atomic<bool> stop{false};  // a later thread gave up

  uint8_t* slot(int row) { return ring.data() + stride * (1 + static_cast<size_t>(row % ring_rows)); }
  const uint8_t* above(int row) { return row == 0 ? ring.data() : slot(row - 1); }

  bool inflate(int y) { return inflate_row(*chunks, state, slot(y), stride); }
  bool unfilter_at(int y) {
    uint8_t* row = slot(y);
    return unfilter(header->filter_step, row[0], row + 1, above(y) + 1, header->row_bytes);
  }
  void fit(int y) { fitter->row(to_rgb(*header, slot(y) + 1, rgb.data())); }

  // A thread that cannot go on: the ones after it see -1, the ones before
  // it stop and are let past any wait for room in the ring.
  void give_up(row_progress& own) {
    stop.store(true, std::memory_order_release);
    own.done(-1, true);
    fitted.done(header->height + ring_rows, true);
  }
};

// The inflating thread: never overwrites a row still to be fitted or
// needed above the row being unfiltered.
void inflate_rows(png_job& job) {
  for (int y = 0; y < job.header->height && !job.stop.load(std::memory_order_acquire); ++y) {
    job.fitted.wait_for(y - ring_rows + 2);
    if (!job.inflate(y)) return job.give_up(job.inflated);
    job.inflated.done(y + 1, y + 1 == job.header->height);
  }
}

// The unfiltering thread; with fit, it fits each row too.
bool unfilter_rows(png_job& job, bool fit) {
  for (int y = 0; y < job.header->height; ++y) {
    if (!job.inflated.wait_for(y + 1) || !job.unfilter_at(y)) {
      job.give_up(job.unfiltered);
      return false;
    }
    job.unfiltered.done(y + 1, y + 1 == job.header->height);
    if (fit) {
      job.fit(y);
      job.fitted.done(y + 1, y + 1 == job.header->height);
    }
  }
  return true;
}

// The fitting thread.
bool fit_rows(png_job& job) {
  for (int y = 0; y < job.header->height; ++y) {
    if (!job.unfiltered.wait_for(y + 1)) {
      job.give_up(job.fitted);
      return false;
    }
    job.fit(y);
    job.fitted.done(y + 1, y + 1 == job.header->height);
  }
  return true;
}

}  // namespace

int decode_png_rows(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report) {
  std::unique_ptr<chunk_reader> chunks(new (std::nothrow) chunk_reader(file));
  std::unique_ptr<png_job> job(new (std::nothrow) png_job);
  if (!chunks || !job) return own_decoder_left;
  png_header header;
  if (!read_up_to_image(*chunks, header)) return own_decoder_left;
  job->chunks = chunks.get();
  job->header = &header;
  job->fitter = &fitter;
  job->stride = header.row_bytes + 1;
  job->ring.assign(job->stride * (ring_rows + 1), 0);
  job->rgb.assign(static_cast<size_t>(header.width) * 3, 0);
  isal_inflate_init(&job->state);
  job->state.crc_flag = ISAL_ZLIB;
  begin_own_rows("PNG", header.width, header.height, job->ring.size() + job->rgb.size(), fitter, out, report);
  bool whole = true;
  const int threads = header.row_bytes * static_cast<size_t>(header.height) >= pipelined_bytes
                          ? start_workers(3) : 1;
  if (threads == 3) {
    run_on_workers(3, [&](int part) {
      if (part == 0) whole = fit_rows(*job);
      else if (part == 1) unfilter_rows(*job, false);
      else inflate_rows(*job);
    });
    whole = whole && job->unfiltered.rows() == header.height;
  } else if (threads == 2) {
    run_on_workers(2, [&](int part) {
      if (part == 0) whole = unfilter_rows(*job, true);
      else inflate_rows(*job);
    });
  } else {
    // One thread: each row inflated, unfiltered and fitted in turn.
    for (int y = 0; y < header.height && whole; ++y) {
      whole = job->inflate(y) && job->unfilter_at(y);
      if (whole) job->fit(y);
    }
  }
  return end_own_rows(fitter, whole);
}

}  // namespace tov::loader
