// The GIF frame decoder: every kind of first frame (code sizes, colour
// tables, placement on the screen, interlacing, transparency, long strings,
// a table left full, codes without their end code) shows the very picture
// giflib's path makes of it; a file it does not take (broken codes, data
// cut short) is left to giflib and shows as giflib shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "loader/decoders/decode.h"
#include "loader/decoders/gif_frame.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

// How a test GIF is written (by the test itself, to reach what giflib's
// own writer never writes: a full table kept, no end code, odd blocks).
struct gif_kind {
  const char* what;
  int screen_width, screen_height;
  int global_bits;          // global colour table of 2^global_bits entries, 0 for none
  int left, top, width, height;
  int local_bits;           // local colour table, 0 for none
  bool interlaced;
  int min_bits;             // LZW code size
  int transparent;          // graphic control block's transparent index, -1 none, -2 no block
  bool keep_full_table;     // once the table is full, go on without a clear code
  bool end_code;            // an end code after the last pixel
  int block_size;           // bytes of each data block
  std::function<int(int x, int y)> index;  // of each frame pixel
  std::vector<int> codes = {};  // when given, the frame's codes as they are (index unused)
};

// LZW codes into bytes, least significant bit first, the code width
// following the decoder's table as a decoder keeps it.
class code_writer {
 public:
  code_writer(int min_bits) : min_bits_(min_bits) { reset_width(); }

  void put(int code) {
    buffer_ |= static_cast<uint64_t>(code) << count_;
    count_ += bits_;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<char>(buffer_ & 0xFF));
      buffer_ >>= 8;
      count_ -= 8;
    }
    const int clear = 1 << min_bits_;
    if (code == clear) {
      reset_width();
      return;
    }
    if (first_) {
      first_ = false;
      return;
    }
    if (next_ < 4096 && ++next_ == 1 << bits_ && bits_ < 12) ++bits_;
  }
  std::string finish() {
    if (count_ > 0) bytes_.push_back(static_cast<char>(buffer_ & 0xFF));
    return bytes_;
  }

 private:
  void reset_width() {
    bits_ = min_bits_ + 1;
    next_ = (1 << min_bits_) + 2;
    first_ = true;
  }
  int min_bits_, bits_ = 0, next_ = 0;
  bool first_ = true;
  uint64_t buffer_ = 0;
  int count_ = 0;
  std::string bytes_;
};

// The frame's indices as LZW codes.
std::string lzw(const std::vector<int>& indices, int min_bits, bool keep_full_table, bool end_code) {
  const int clear = 1 << min_bits;
  code_writer out(min_bits);
  std::map<std::pair<int, int>, int> table;
  int next = clear + 2;
  out.put(clear);
  int string = -1;
  for (int k : indices) {
    if (string < 0) {
      string = k;
      continue;
    }
    auto found = table.find({string, k});
    if (found != table.end()) {
      string = found->second;
      continue;
    }
    out.put(string);
    if (next < 4096) {
      table[{string, k}] = next++;
    } else if (!keep_full_table) {
      out.put(clear);
      table.clear();
      next = clear + 2;
    }
    string = k;
  }
  if (string >= 0) out.put(string);
  if (end_code) out.put(clear + 1);
  return out.finish();
}

void put16(std::string& s, int v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

void put_table(std::string& s, int bits, int shift) {
  for (int i = 0; i < 1 << bits; ++i) {
    s.push_back(static_cast<char>(i * 7 + shift));
    s.push_back(static_cast<char>(255 - i * 3));
    s.push_back(static_cast<char>(i * 13 + shift * 2));
  }
}

std::string gif_bytes(const gif_kind& k) {
  std::string s = "GIF89a";
  put16(s, k.screen_width);
  put16(s, k.screen_height);
  s.push_back(static_cast<char>(k.global_bits ? 0x80 | (k.global_bits - 1) : 0));
  s.push_back(0);
  s.push_back(0);
  if (k.global_bits) put_table(s, k.global_bits, 0);
  s += std::string("\x21\xFE\x05hello\x00", 9);  // a comment, passed over
  if (k.transparent != -2) {
    s += std::string("\x21\xF9\x04", 3);
    s.push_back(static_cast<char>(k.transparent >= 0 ? 1 : 0));
    s += std::string("\x0A\x00", 2);
    s.push_back(static_cast<char>(k.transparent >= 0 ? k.transparent : 0));
    s.push_back(0);
  }
  s.push_back(0x2C);
  put16(s, k.left);
  put16(s, k.top);
  put16(s, k.width);
  put16(s, k.height);
  s.push_back(static_cast<char>((k.local_bits ? 0x80 | (k.local_bits - 1) : 0) | (k.interlaced ? 0x40 : 0)));
  if (k.local_bits) put_table(s, k.local_bits, 100);
  s.push_back(static_cast<char>(k.min_bits));
  std::vector<int> order;
  if (k.interlaced) {
    for (int y = 0; y < k.height; y += 8) order.push_back(y);
    for (int y = 4; y < k.height; y += 8) order.push_back(y);
    for (int y = 2; y < k.height; y += 4) order.push_back(y);
    for (int y = 1; y < k.height; y += 2) order.push_back(y);
  } else {
    for (int y = 0; y < k.height; ++y) order.push_back(y);
  }
  std::string codes;
  if (k.codes.empty()) {
    std::vector<int> indices;
    for (int y : order)
      for (int x = 0; x < k.width; ++x) indices.push_back(k.index(x, y) & ((1 << k.min_bits) - 1));
    codes = lzw(indices, k.min_bits, k.keep_full_table, k.end_code);
  } else {
    code_writer out(k.min_bits);
    for (int code : k.codes) out.put(code);
    codes = out.finish();
  }
  for (size_t at = 0; at < codes.size(); at += static_cast<size_t>(k.block_size)) {
    const std::string block = codes.substr(at, static_cast<size_t>(k.block_size));
    s.push_back(static_cast<char>(block.size()));
    s += block;
  }
  s.push_back(0);
  // A second frame, never shown.
  s += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
  return s;
}

fitted_picture own, giflibs;

class GifFrameTest : public MachineTest {
 protected:
  void TearDown() override {
    gif_frame_allowed = true;
    MachineTest::TearDown();
  }

  // Loads the file both ways, and tells whether the frame decoder took it.
  void load_both(const std::string& path, int& own_result, int& giflib_result, bool& taken) {
    char reason[reason_bytes];
    decode_report report;
    own.rgb.fill(1);
    giflibs.rgb.fill(2);
    own_result = load_picture(path.c_str(), own, report, reason);
    gif_frame_allowed = false;
    giflib_result = load_picture(path.c_str(), giflibs, report, reason);
    gif_frame_allowed = true;
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    picture_fitter fitter;
    taken = decode_gif_frame(file, fitter, scratch, report) == own_decoder_took;
    std::fclose(file);
  }

  static bool same_pictures() {
    return own.rgb == giflibs.rgb && own.left == giflibs.left && own.top == giflibs.top &&
           own.width == giflibs.width && own.height == giflibs.height;
  }

  static fitted_picture scratch;
};

fitted_picture GifFrameTest::scratch;

// Noise in some rows and long runs of one index in others (strings that
// grow to the table's longest), the index range limited to bits.
std::function<int(int, int)> mixed(int bits) {
  return [bits](int x, int y) {
    uint32_t n = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    n = (n ^ (n >> 15)) * 2246822519u;
    const int range = 1 << bits;
    if (y % 4 == 1) return static_cast<int>(n >> 20) % range;
    if (y % 4 == 2) return (x / 37 + y) % range;
    return y % range;
  };
}

TEST_F(GifFrameTest, EveryKindOfFrameShowsGiflibsPicture) {
  const gif_kind kinds[] = {
      {"plain, 8 bits", 640, 400, 8, 0, 0, 640, 400, 0, false, 8, -1, false, true, 255, mixed(8)},
      {"large, reduced", 1500, 1100, 8, 0, 0, 1500, 1100, 0, false, 8, -1, false, true, 255, mixed(8)},
      {"2-bit codes", 333, 211, 2, 0, 0, 333, 211, 0, false, 2, -1, false, true, 255, mixed(2)},
      {"5-bit codes, local table", 301, 199, 0, 0, 0, 301, 199, 5, false, 5, -1, false, true, 255, mixed(5)},
      {"indices past a small table", 301, 199, 2, 0, 0, 301, 199, 0, false, 6, -1, false, true, 255, mixed(6)},
      {"local table over the global", 200, 150, 8, 0, 0, 200, 150, 4, false, 4, -1, false, true, 255, mixed(4)},
      {"frame inside the screen", 640, 400, 8, 100, 50, 301, 173, 0, false, 8, -1, false, true, 255, mixed(8)},
      {"frame past a screen too small", 100, 80, 8, 30, 20, 211, 97, 0, false, 8, -1, false, true, 255, mixed(8)},
      {"screen of size 0", 0, 0, 8, 0, 0, 123, 45, 0, false, 8, -1, false, true, 255, mixed(8)},
      {"interlaced", 640, 400, 8, 0, 0, 640, 400, 0, true, 8, -1, false, true, 255, mixed(8)},
      {"interlaced, 11 rows", 90, 60, 8, 10, 20, 37, 11, 0, true, 8, -1, false, true, 255, mixed(8)},
      {"interlaced, 1 row", 50, 50, 8, 0, 0, 50, 1, 0, true, 8, -1, false, true, 255, mixed(8)},
      {"transparent index", 320, 200, 8, 0, 0, 320, 200, 0, false, 8, 3, false, true, 255, mixed(8)},
      {"no control block", 320, 200, 8, 0, 0, 320, 200, 0, false, 8, -2, false, true, 255, mixed(8)},
      {"full table kept", 700, 500, 8, 0, 0, 700, 500, 0, false, 8, -1, true, true, 255, mixed(8)},
      {"full table kept, 3 bits", 700, 300, 3, 0, 0, 700, 300, 0, false, 3, -1, true, true, 255, mixed(3)},
      {"no end code", 320, 200, 8, 0, 0, 320, 200, 0, false, 8, -1, false, false, 255, mixed(8)},
      {"small data blocks", 320, 200, 8, 0, 0, 320, 200, 0, false, 8, -1, false, true, 7, mixed(8)},
      {"one index", 640, 400, 8, 0, 0, 640, 400, 0, false, 8, -1, false, true, 255, [](int, int) { return 9; }},
      {"one column", 1, 400, 8, 0, 0, 1, 400, 0, false, 8, -1, false, true, 255, mixed(8)},
  };
  for (const gif_kind& k : kinds) {
    SCOPED_TRACE(k.what);
    write_file("picture.gif", gif_bytes(k));
    int own_result = -1, giflib_result = -1;
    bool taken = false;
    load_both("picture.gif", own_result, giflib_result, taken);
    EXPECT_EQ(own_result, load_ok);
    EXPECT_EQ(giflib_result, load_ok);
    EXPECT_TRUE(taken);
    EXPECT_TRUE(same_pictures());
  }
}

// Codes written as they are, not by an encoder: the string of the code
// just being made (a code equal to the next entry) at the start and as the
// table's last entry, then codes with the table left full, its newest
// entries among them. Every pixel of the one row is the codes' own.
TEST_F(GifFrameTest, FullTableAndNewestEntryShowGiflibsPicture) {
  std::vector<int> codes = {256, 7, 258, 259};  // 7, then 7 7 and 7 7 7, each the entry being made
  for (int i = 0; codes.size() < 4 + 4095 - 260; ++i) codes.push_back(i % 251);  // an entry each, up to 4094
  for (int code : {4095, 4095, 4094, 260, 17, 3000, 4095}) codes.push_back(code);  // 4095 made, then full
  codes.push_back(257);
  // The pixels the codes stand for: each entry one longer than the code
  // before it, a code equal to the next entry as long as that entry.
  std::vector<int> length(4096, 1);
  int pixels = 0, next = 258, previous = -1;
  for (int code : codes) {
    if (code == 256 || code == 257) continue;
    if (previous >= 0 && next < 4096) length[next++] = length[previous] + 1;
    pixels += length[code];
    previous = code;
  }
  gif_kind k{"codes as written", 0, 0, 8, 0, 0, pixels, 1, 0, false, 8, -1, false, true, 255, nullptr, codes};
  write_file("codes.gif", gif_bytes(k));
  int own_result = -1, giflib_result = -1;
  bool taken = false;
  load_both("codes.gif", own_result, giflib_result, taken);
  EXPECT_EQ(own_result, load_ok);
  EXPECT_EQ(giflib_result, load_ok);
  EXPECT_TRUE(taken);
  EXPECT_TRUE(same_pictures());
}

// A file with broken codes or blocks, or cut short (even after the
// frame's last code, before the empty block that ends its data), is left
// to giflib: the loader shows what giflib shows of it, or says what
// giflib says; codes
// changed into other codes that still make a frame show that frame, as
// giflib shows it.
TEST_F(GifFrameTest, DamagedFilesAreGiflibs) {
  // A small frame, decoded on one thread, and a large one, decoded on two
  // where there are processors for them.
  for (const gif_kind& kind :
       {gif_kind{"small", 320, 200, 8, 0, 0, 320, 200, 0, false, 8, -1, false, true, 255, mixed(8)},
        gif_kind{"large", 1400, 1000, 8, 0, 0, 1400, 1000, 0, false, 8, -1, false, true, 255, mixed(8)}}) {
    SCOPED_TRACE(kind.what);
    const std::string whole = gif_bytes(kind);
    // The header, the colour table, the comment, the control block, the
    // frame's descriptor: then the code size.
    const size_t data = 13 + 768 + 9 + 8 + 10;
    struct damage {
      const char* what;
      size_t at;      // a byte changed (npos: none)
      char value;
      size_t keep;    // bytes kept
      bool refused;   // the frame decoder must leave it to giflib
    };
    const damage damages[] = {
        {"code size 12", data, 12, std::string::npos, true},
        {"code size 0", data, 0, std::string::npos, true},
        {"a code past the table", data + 2, '\xFF', std::string::npos, true},
        {"a byte of the codes changed", whole.size() / 3, '\x5A', std::string::npos, false},
        {"cut in the codes", std::string::npos, 0, whole.size() / 2, true},
        {"cut before the codes", std::string::npos, 0, data - 3, true},
        // The frame's codes all there, the blocks after them not (the
        // empty block stands before the 16 bytes of the second frame).
        {"cut in the last data block", std::string::npos, 0, whole.size() - 16 - 2, true},
        {"cut before the empty block", std::string::npos, 0, whole.size() - 16 - 1, true},
        {"no frame", 13 + 768 + 9, 0x3B, std::string::npos, true},
        {"a record of no kind", 13 + 768 + 9, 0x55, std::string::npos, true},
    };
    for (const damage& d : damages) {
      SCOPED_TRACE(d.what);
      std::string bytes = whole.substr(0, std::min(d.keep, whole.size()));
      if (d.at != std::string::npos) bytes[d.at] = d.value;
      write_file("damaged.gif", bytes);
      int own_result = -1, giflib_result = -1;
      bool taken = true;
      load_both("damaged.gif", own_result, giflib_result, taken);
      if (d.refused) {
        EXPECT_FALSE(taken);
      }
      EXPECT_EQ(own_result, giflib_result);
      if (own_result == load_ok && giflib_result == load_ok) {
        EXPECT_TRUE(same_pictures());
      }
    }
  }
}

}  // namespace
}  // namespace tov::testing
