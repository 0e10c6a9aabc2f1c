// The GIF frame decoder: the screen descriptor, colour tables and
// extensions read up to the first frame (the transparent colour taken from
// a graphic control block as giflib reads it), the frame's LZW codes read
// least significant bit first across its data blocks, and each code's
// string written out through the table's chunks; a large frame's rows are
// turned into colours and fitted on a second thread. Pixels outside the
// frame, transparent ones and indices past the colour table are black.
#include "loader/decoders/gif_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "loader/decoders/block_reader.h"
#include "loader/decoders/decode.h"
#include "loader/decoders/own_decoder.h"
#include "loader/decoders/signature.h"
#include "loader/picture/memory_bound.h"
#include "loader/picture/row_progress.h"
#include "loader/picture/workers.h"

namespace tov::loader {

bool gif_frame_allowed = true;

namespace {

// The most codes an LZW table holds (12-bit codes).
constexpr int max_codes = 4096;

// Frames of at least this many pixels are decoded on one thread while
// another turns the rows into colours and fits them; rows in the ring
// between the two.
constexpr long long pipelined_pixels = 1 << 20;
constexpr int ring_rows = 32;

// Skips data blocks up to and with the empty block that ends them.
bool skip_blocks(block_reader& in) {
  for (;;) {
    const int length = in.byte();
    if (length <= 0) return length == 0;
    if (!in.skip(static_cast<size_t>(length))) return false;
  }
}

uint16_t little_endian(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A colour table: red, green, blue for each entry, and how many entries.
struct colour_table {
  std::array<uint8_t, 256 * 3> colours{};
  int count = 0;
};

bool read_table(block_reader& in, colour_table& table, int size_bits) {
  table.count = 1 << (size_bits + 1);
  return in.read(table.colours.data(), static_cast<size_t>(table.count) * 3);
}

// The LZW codes of a frame, read least significant bit first from its data
// blocks as they come.
class code_reader {
 public:
  explicit code_reader(block_reader& in) : in_(in) {}

  // The next code of bits bits; -1 when the data ends before it.
  int next(int bits) {
    while (count_ < bits) {
      if (block_left_ == 0) {
        const int length = ended_ ? 0 : in_.byte();
        if (length <= 0) {
          ended_ = true;
          terminated_ = terminated_ || length == 0;
          return -1;
        }
        block_left_ = length;
      }
      const int b = in_.byte();
      if (b < 0) {
        ended_ = true;
        return -1;
      }
      --block_left_;
      buffer_ |= static_cast<uint64_t>(b) << count_;
      count_ += 8;
    }
    const int code = static_cast<int>(buffer_ & ((1u << bits) - 1));
    buffer_ >>= bits;
    count_ -= bits;
    return code;
  }

  // Reads the frame's data blocks left after its codes, up to the empty
  // block that ends them, as giflib does once a frame is whole: false when
  // the file ends before, for giflib to show what it makes of such a file.
  bool rest_readable() {
    if (terminated_) return true;
    return !ended_ && in_.skip(static_cast<size_t>(block_left_)) && skip_blocks(in_);
  }

 private:
  block_reader& in_;
  uint64_t buffer_ = 0;
  int count_ = 0;        // bits in buffer_
  int block_left_ = 0;   // bytes left in the current data block
  bool ended_ = false;
  bool terminated_ = false;  // the empty block was read
};

// The LZW table. Each code's string is kept as chunks of 8 indices from
// its start: the last chunk (1 to 8 indices) in the entry, the chunks
// before it as the string of another code (every one of whose chunks is
// whole), so that a string of up to 8 indices is written in one go and a
// longer one 8 at a time.
struct lzw_table {
  std::array<std::array<uint8_t, 8>, max_codes> chunk;  // the last chunk
  std::array<uint16_t, max_codes> before;  // the code of the chunks before it
  std::array<uint16_t, max_codes> length;  // of the whole string
  std::array<uint8_t, max_codes> first;    // the string's first index
};

// Where the frame stands on the screen and how its rows come.
struct frame_place {
  int left, top, width, height;
  bool interlaced;
};

// The decoding of one frame: its rows as they come out of the codes, and
// the screen rows made of them for the fitter.
class frame_job {
 public:
  frame_job(const frame_place& frame, int screen_width, int screen_height, const colour_table& map,
            int transparent, picture_fitter& fitter)
      : frame_(frame), screen_height_(screen_height), fitter_(fitter) {
    // Transparent pixels and indices past the table are black.
    for (int i = 0; i < 256; ++i)
      if (i < map.count && i != transparent) std::memcpy(&colours_[i * 3], &map.colours[i * 3], 3);
    rgb_.assign(static_cast<size_t>(screen_width) * 3, 0);
    // Less than a row pending, and a code's string (with one more index),
    // and the bytes past it that writing 8 at a time may touch.
    pending_.assign(static_cast<size_t>(frame.width) + max_codes + 1 + 8, 0);
    if (frame.interlaced) whole_.assign(static_cast<size_t>(frame.width) * frame.height, 0);
  }

  // Hands the frame's rows to a fitting thread (fit_rows) through a ring
  // instead of fitting them as they come.
  void hand_rows_on() {
    handed_on_ = true;
    ring_.assign(static_cast<size_t>(frame_.width) * ring_rows, 0);
  }

  // The decoding thread's whole work: decode, and tell the fitting
  // thread when it gave up.
  void decode_for_fitting(code_reader& codes, int min_bits) {
    if (!decode(codes, min_bits)) decoded_.done(-1, true);
  }

  // The fitting thread: the screen rows above the frame, the frame's rows
  // as they are decoded, the rows below. False when the decoding gave up.
  bool fit_rows() {
    start();
    for (int y = 0; y < frame_.height; ++y) {
      if (!decoded_.wait_for(y + 1)) return false;
      screen_row(slot(y));
      fitted_.done(y + 1, y + 1 == frame_.height);
    }
    finish();
    return true;
  }

  // Decodes the frame's codes (min_bits from the file); false when the
  // codes are broken or end before the frame is whole.
  bool decode(code_reader& codes, int min_bits) {
    const int clear = 1 << min_bits, end = clear + 1;
    for (int i = 0; i < clear; ++i) {
      table_.chunk[i] = {static_cast<uint8_t>(i)};
      table_.first[i] = static_cast<uint8_t>(i);
      table_.length[i] = 1;
      table_.before[i] = 0;
    }
    int bits = min_bits + 1, next = end + 1, previous = -1;
    while (rows_ < frame_.height) {
      const int code = codes.next(bits);
      // The codes may end without their end code once the frame is whole.
      if (code < 0 || code == end) return rows_ == frame_.height;
      if (code == clear) {
        bits = min_bits + 1;
        next = end + 1;
        previous = -1;
        continue;
      }
      if (previous < 0) {
        if (code > end) return false;  // no string yet but the literals
        put(code);
      } else {
        int first;
        if (code < next) {
          put(code);
          first = table_.first[code];
        } else if (code == next) {
          // The string about to be made: the previous one and its own first.
          first = table_.first[previous];
          put(previous);
          put_index(static_cast<uint8_t>(first));
        } else {
          return false;
        }
        if (next < max_codes) {
          // The previous string and one index more: into its last chunk
          // while that has room, else a chunk of its own.
          const int had = table_.length[previous];
          const int in_chunk = (had - 1) % 8 + 1;
          if (in_chunk < 8) {
            table_.chunk[next] = table_.chunk[previous];
            table_.chunk[next][in_chunk] = static_cast<uint8_t>(first);
            table_.before[next] = table_.before[previous];
          } else {
            table_.chunk[next] = {static_cast<uint8_t>(first)};
            table_.before[next] = static_cast<uint16_t>(previous);
          }
          table_.first[next] = table_.first[previous];
          table_.length[next] = static_cast<uint16_t>(had + 1);
          ++next;
          if (next == 1 << bits && bits < 12) ++bits;
        }
      }
      previous = code;
      hand_on_rows();
    }
    return true;
  }

  // Hands the screen rows to the fitter: all of them for an interlaced
  // frame, else those below the frame (the ones above it and its own went
  // as they came).
  void finish() {
    if (frame_.interlaced) {
      for (int y = 0; y < frame_.top; ++y) screen_row(nullptr);
      for (int y = 0; y < frame_.height; ++y) screen_row(whole_.data() + static_cast<size_t>(y) * frame_.width);
    }
    for (int y = frame_.top + frame_.height; y < screen_height_; ++y) screen_row(nullptr);
  }

  // The screen rows above the frame, for a frame whose rows are handed on
  // as they come.
  void start() {
    if (!frame_.interlaced)
      for (int y = 0; y < frame_.top; ++y) screen_row(nullptr);
  }

 private:
  // Writes code's string after the pending indices.
  void put(int code) {
    const int n = table_.length[code];
    uint8_t* start = pending_.data() + pending_count_;
    // The last chunk, then each whole chunk before it, from the end back;
    // every chunk is written as 8 bytes, those past its indices written
    // over by what comes after.
    int at = (n - 1) / 8 * 8;
    std::memcpy(start + at, table_.chunk[code].data(), 8);
    for (int c = table_.before[code]; at > 0; c = table_.before[c]) {
      at -= 8;
      std::memcpy(start + at, table_.chunk[c].data(), 8);
    }
    pending_count_ += static_cast<size_t>(n);
  }
  void put_index(uint8_t index) { pending_[pending_count_++] = index; }

  // Hands on every whole row of pending indices; the rest moves to the
  // front. Indices past the frame's last row are dropped.
  void hand_on_rows() {
    const size_t width = static_cast<size_t>(frame_.width);
    if (pending_count_ < width) return;
    size_t at = 0;
    for (; pending_count_ - at >= width && rows_ < frame_.height; at += width) frame_row(pending_.data() + at);
    if (rows_ == frame_.height) at = pending_count_;
    std::memmove(pending_.data(), pending_.data() + at, pending_count_ - at);
    pending_count_ -= at;
  }

  // The ring's place of frame row y.
  uint8_t* slot(int y) { return ring_.data() + static_cast<size_t>(y % ring_rows) * frame_.width; }

  // The next row of the frame in the order the file stores them.
  void frame_row(const uint8_t* indices) {
    if (handed_on_) {
      // Into the ring once the fitting thread is done with the row there.
      fitted_.wait_for(rows_ - ring_rows + 1);
      std::memcpy(slot(rows_), indices, static_cast<size_t>(frame_.width));
      decoded_.done(rows_ + 1, rows_ + 1 == frame_.height);
    } else if (!frame_.interlaced) {
      screen_row(indices);
    } else {
      while (pass_row_ >= frame_.height) {
        ++pass_;
        pass_row_ = interlace_first_row[pass_];
      }
      std::memcpy(whole_.data() + static_cast<size_t>(pass_row_) * frame_.width, indices,
                  static_cast<size_t>(frame_.width));
      pass_row_ += interlace_row_step[pass_];
    }
    ++rows_;
  }

  // One screen row to the fitter: the frame's indices (none for a row
  // outside the frame) as colours at the frame's place, black around.
  void screen_row(const uint8_t* indices) {
    if (indices) {
      uint8_t* px = rgb_.data() + static_cast<size_t>(frame_.left) * 3;
      for (int x = 0; x < frame_.width; ++x, px += 3) std::memcpy(px, &colours_[indices[x] * 3], 3);
    } else if (dirty_) {
      std::fill(rgb_.begin(), rgb_.end(), 0);
    }
    dirty_ = indices != nullptr;
    fitter_.row(rgb_.data());
  }

  frame_place frame_;
  int screen_height_;
  picture_fitter& fitter_;
  std::array<uint8_t, 256 * 3> colours_{};
  lzw_table table_;
  std::vector<uint8_t> pending_;  // indices decoded, not yet a whole row
  size_t pending_count_ = 0;
  std::vector<uint8_t> whole_;    // an interlaced frame, gathered
  std::vector<uint8_t> rgb_;      // one screen row
  bool dirty_ = false;            // rgb_ holds a frame row (else it is black)
  int rows_ = 0;                  // frame rows decoded
  int pass_ = 0, pass_row_ = 0;   // where the next interlaced row goes
  bool handed_on_ = false;        // rows go to a fitting thread
  std::vector<uint8_t> ring_;     // frame rows decoded, for it to fit
  row_progress decoded_, fitted_;
};

}  // namespace

int decode_gif_frame(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report) {
  std::unique_ptr<block_reader> in(new (std::nothrow) block_reader(file));
  std::unique_ptr<colour_table> global(new (std::nothrow) colour_table), local(new (std::nothrow) colour_table);
  if (!in || !global || !local) return own_decoder_left;
  uint8_t head[13];
  if (!in->read(head, sizeof head)) return own_decoder_left;
  if (format_of(head, sizeof head) != picture_format::gif) return own_decoder_left;
  int width = little_endian(head + 6), height = little_endian(head + 8);
  if ((head[10] & 0x80) && !read_table(*in, *global, head[10] & 7)) return own_decoder_left;
  int transparent = -1;
  uint8_t descriptor[9];
  for (;;) {
    const int record = in->byte();
    if (record == 0x2C) break;
    if (record != 0x21) return own_decoder_left;  // the end before a frame, or no record
    const int label = in->byte();
    const int length = in->byte();
    if (label < 0 || length < 0) return own_decoder_left;
    if (label == 0xF9 && length == 4) {
      // A graphic control block: the transparent colour of the frames after it.
      uint8_t control[4];
      if (!in->read(control, sizeof control)) return own_decoder_left;
      transparent = (control[0] & 1) ? control[3] : -1;
    } else if (!in->skip(static_cast<size_t>(length))) {
      return own_decoder_left;
    }
    if (length > 0 && !skip_blocks(*in)) return own_decoder_left;
  }
  if (!in->read(descriptor, sizeof descriptor)) return own_decoder_left;
  frame_place frame{little_endian(descriptor), little_endian(descriptor + 2), little_endian(descriptor + 4),
                    little_endian(descriptor + 6), (descriptor[8] & 0x40) != 0};
  const colour_table* map = (head[10] & 0x80) ? global.get() : nullptr;
  if (descriptor[8] & 0x80) {
    if (!read_table(*in, *local, descriptor[8] & 7)) return own_decoder_left;
    map = local.get();
  }
  // A screen smaller than its first frame takes the frame's size.
  width = std::max(width, frame.left + frame.width);
  height = std::max(height, frame.top + frame.height);
  // An interlaced frame is gathered whole: one that would pass the bound on
  // memory is the library path's to refuse.
  if (!map || frame.width == 0 || frame.height == 0 || width > max_side || height > max_side ||
      static_cast<long long>(width) * height > max_area ||
      (frame.interlaced && static_cast<size_t>(frame.width) * frame.height > max_decoding_bytes))
    return own_decoder_left;
  const int min_bits = in->byte();
  if (min_bits < 2 || min_bits > 8) return own_decoder_left;

  std::unique_ptr<frame_job> job(new (std::nothrow) frame_job(frame, width, height, *map, transparent, fitter));
  if (!job) return own_decoder_left;
  begin_own_rows("GIF", width, height,
                 static_cast<size_t>(frame.width) + max_codes + 1 + static_cast<size_t>(width) * 3 +
                     (frame.interlaced ? static_cast<size_t>(frame.width) * frame.height : 0),
                 fitter, out, report);
  code_reader codes(*in);
  bool whole = false;
  if (!frame.interlaced && static_cast<long long>(frame.width) * frame.height >= pipelined_pixels &&
      start_workers(2) >= 2) {
    job->hand_rows_on();
    run_on_workers(2, [&](int part) {
      if (part == 0) whole = job->fit_rows();
      else job->decode_for_fitting(codes, min_bits);
    });
  } else {
    job->start();
    whole = job->decode(codes, min_bits);
    if (whole) job->finish();
  }
  return end_own_rows(fitter, whole && codes.rest_readable());
}

}  // namespace tov::loader
