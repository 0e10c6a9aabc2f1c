// The PNG row decoder: every kind of plain PNG (each colour type and bit
// depth, transparency, every filter, image data in many chunks) shows the
// very picture libpng's path makes of it; what it does not take
// (interlaced, damaged, cut short) is left to libpng and shows as libpng
// shows it.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "loader/decoders/decode.h"
#include "loader/decoders/png_rows.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

// How a test PNG is written.
struct png_kind {
  const char* what;
  int width, height;
  int colour, depth;       // colour type and bit depth
  int transparency;        // 0 none; palette: entries given an alpha; grey, RGB: a key of value transparency - 1
  int filters;             // PNG_FILTER_* (PNG_ALL_FILTERS lets libpng choose)
  bool interlaced;
  int palette_entries;     // colour type 3: entries in PLTE (indices may go past them)
};

// Writes a picture of noise and smooth ramps of the given kind: every
// sample value comes up, and rows that each filter suits.
std::string png_bytes(const png_kind& k) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not write " << k.what;
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(k.width), static_cast<png_uint_32>(k.height), k.depth, k.colour,
               k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, k.filters);
  png_set_compression_buffer_size(png, 1500);  // the image data in many IDAT chunks
  const int max_sample = (1 << k.depth) - 1;
  if (k.colour == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> palette(static_cast<size_t>(k.palette_entries));
    for (size_t i = 0; i < palette.size(); ++i)
      palette[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * 5)};
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_set_check_for_invalid_index(png, 0);  // indices past the palette are written
    if (k.transparency) {
      std::vector<png_byte> alpha(static_cast<size_t>(k.transparency));
      for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<png_byte>(i * 97);
      png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    }
  } else if (k.transparency) {
    png_color_16 key{};
    key.gray = key.red = static_cast<png_uint_16>(k.transparency - 1);
    key.green = static_cast<png_uint_16>((k.transparency - 1) / 2);
    key.blue = static_cast<png_uint_16>(max_sample - (k.transparency - 1));
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>("Comment");
  text.text = const_cast<char*>("a chunk the decoder passes over");
  png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  const int channels = k.colour == 2 ? 3 : k.colour == 4 ? 2 : k.colour == 6 ? 4 : 1;
  const int palette_range = k.colour == 3 ? std::min(max_sample, k.palette_entries + 2) : max_sample;
  std::vector<uint8_t> row((static_cast<size_t>(k.width) * channels * k.depth + 7) / 8 + 8);
  uint32_t seed = static_cast<uint32_t>(k.width * 31 + k.colour * 7 + k.depth);
  std::vector<png_bytep> rows;
  std::vector<std::vector<uint8_t>> stored;
  for (int y = 0; y < k.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < k.width; ++x)
      for (int c = 0; c < channels; ++c) {
        seed = seed * 1103515245u + 12345u;
        int value;
        if (y % 3 == 0) value = static_cast<int>(seed >> 8) % (palette_range + 1);  // noise
        else value = ((x + c * 17) * (palette_range + 1) / k.width + y) % (palette_range + 1);  // ramps
        if (k.transparency && k.colour != 3 && x % 5 == 0) value = k.transparency - 1;  // some keyed pixels
        const int i = x * channels + c;
        if (k.depth == 16) {
          row[i * 2] = static_cast<uint8_t>(value >> 8);
          row[i * 2 + 1] = static_cast<uint8_t>(value);
        } else if (k.depth == 8) {
          row[i] = static_cast<uint8_t>(value);
        } else {
          const int per_byte = 8 / k.depth;
          row[i / per_byte] |= static_cast<uint8_t>(value << (8 - k.depth * (i % per_byte + 1)));
        }
      }
    if (k.transparency && k.colour == 2 && k.depth == 8)
      for (int x = 0; x < k.width; x += 5) {
        row[x * 3] = static_cast<uint8_t>(k.transparency - 1);
        row[x * 3 + 1] = static_cast<uint8_t>((k.transparency - 1) / 2);
        row[x * 3 + 2] = static_cast<uint8_t>(max_sample - (k.transparency - 1));
      }
    if (k.transparency && k.colour == 2 && k.depth == 16)
      for (int x = 0; x < k.width; x += 5) {
        const int values[3] = {k.transparency - 1, (k.transparency - 1) / 2, max_sample - (k.transparency - 1)};
        for (int c = 0; c < 3; ++c) {
          row[(x * 3 + c) * 2] = static_cast<uint8_t>(values[c] >> 8);
          row[(x * 3 + c) * 2 + 1] = static_cast<uint8_t>(values[c]);
        }
      }
    stored.push_back(row);
  }
  for (auto& r : stored) rows.push_back(r.data());
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

fitted_picture own, libpngs, scratch;

class PngRowsTest : public MachineTest {
 protected:
  void TearDown() override {
    png_rows_allowed = true;
    MachineTest::TearDown();
  }

  // Loads the file both ways: the loader's result with the row decoder
  // and with libpng alone, and whether the row decoder took the file.
  void load_both(const std::string& path, int& own_result, int& libpng_result, bool& taken) {
    char reason[reason_bytes];
    decode_report report;
    own.rgb.fill(1);
    libpngs.rgb.fill(2);
    own_result = load_picture(path.c_str(), own, report, reason);
    png_rows_allowed = false;
    libpng_result = load_picture(path.c_str(), libpngs, report, reason);
    png_rows_allowed = true;
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    picture_fitter fitter;
    taken = decode_png_rows(file, fitter, scratch, report) == own_decoder_took;
    std::fclose(file);
  }

  static bool same_pictures() {
    return own.rgb == libpngs.rgb && own.left == libpngs.left && own.top == libpngs.top &&
           own.width == libpngs.width && own.height == libpngs.height;
  }
};

// Each kind the row decoder takes: the same fitted picture as libpng's, to
// the byte. Interlaced files are libpng's to decode.
TEST_F(PngRowsTest, EveryPlainKindShowsLibpngsPicture) {
  const png_kind kinds[] = {
      {"grey 1", 37, 23, 0, 1, 0, PNG_ALL_FILTERS, false, 0},
      {"grey 2, key", 37, 23, 0, 2, 3, PNG_ALL_FILTERS, false, 0},
      {"grey 4", 41, 19, 0, 4, 0, PNG_ALL_FILTERS, false, 0},
      {"grey 4, key", 41, 19, 0, 4, 10, PNG_ALL_FILTERS, false, 0},
      {"grey 8, key", 300, 200, 0, 8, 101, PNG_ALL_FILTERS, false, 0},
      {"grey 16, key", 300, 200, 0, 16, 40001, PNG_ALL_FILTERS, false, 0},
      {"rgb 8, no filter", 301, 201, 2, 8, 0, PNG_FILTER_NONE, false, 0},
      {"rgb 8, sub", 301, 201, 2, 8, 0, PNG_FILTER_SUB, false, 0},
      {"rgb 8, up", 301, 201, 2, 8, 0, PNG_FILTER_UP, false, 0},
      {"rgb 8, average", 301, 201, 2, 8, 0, PNG_FILTER_AVG, false, 0},
      {"rgb 8, paeth", 301, 201, 2, 8, 0, PNG_FILTER_PAETH, false, 0},
      {"rgb 8, key", 301, 201, 2, 8, 201, PNG_ALL_FILTERS, false, 0},
      {"rgb 16, key", 129, 77, 2, 16, 30001, PNG_ALL_FILTERS, false, 0},
      {"rgb 8, reduced", 1311, 917, 2, 8, 0, PNG_ALL_FILTERS, false, 0},
      {"palette 1", 53, 31, 3, 1, 0, PNG_ALL_FILTERS, false, 2},
      {"palette 2, alpha", 53, 31, 3, 2, 3, PNG_ALL_FILTERS, false, 4},
      {"palette 4, indices past the palette", 53, 31, 3, 4, 5, PNG_ALL_FILTERS, false, 9},
      {"palette 8, alpha", 700, 450, 3, 8, 200, PNG_ALL_FILTERS, false, 256},
      {"grey and alpha 8", 99, 71, 4, 8, 0, PNG_ALL_FILTERS, false, 0},
      {"grey and alpha 16", 99, 71, 4, 16, 0, PNG_ALL_FILTERS, false, 0},
      {"rgba 8", 333, 222, 6, 8, 0, PNG_ALL_FILTERS, false, 0},
      {"rgba 16, paeth", 333, 222, 6, 16, 0, PNG_FILTER_PAETH, false, 0},
      {"rgb 8, interlaced", 301, 201, 2, 8, 0, PNG_ALL_FILTERS, true, 0},
      {"palette 4, interlaced", 53, 31, 3, 4, 0, PNG_ALL_FILTERS, true, 16},
  };
  for (const png_kind& k : kinds) {
    SCOPED_TRACE(k.what);
    write_file("picture.png", png_bytes(k));
    int own_result = -1, libpng_result = -1;
    bool taken = false;
    load_both(dir + "/picture.png", own_result, libpng_result, taken);
    EXPECT_EQ(own_result, load_ok);
    EXPECT_EQ(libpng_result, load_ok);
    EXPECT_EQ(taken, !k.interlaced);
    EXPECT_TRUE(same_pictures());
  }
}

// A file damaged in its image data, its header or its order, or cut
// short, is left to libpng: the loader shows what libpng shows of it, or
// says what libpng says. However far the row decoder got, it gives up
// cleanly (the sanitizer build watches its threads and buffers).
TEST_F(PngRowsTest, DamagedFilesAreLibpngs) {
  // A small picture, decoded on one thread, and a large one, decoded on
  // several where there are processors for them.
  for (const png_kind& kind : {png_kind{"small", 300, 200, 2, 8, 0, PNG_ALL_FILTERS, false, 0},
                               png_kind{"large", 1100, 1000, 2, 8, 0, PNG_ALL_FILTERS, false, 0}}) {
    SCOPED_TRACE(kind.what);
    const std::string whole = png_bytes(kind);
    const size_t first_idat = whole.find("IDAT");
    ASSERT_NE(first_idat, std::string::npos);
    const size_t middle = whole.size() / 2;
    struct damage {
      const char* what;
      size_t at;      // a byte changed (npos: none)
      uint8_t value;
      size_t keep;    // bytes kept of the file
    };
    const damage damages[] = {
        {"image data changed", first_idat + 4 + 700, 0x5A, std::string::npos},
        {"image data changed in the middle", middle, 0xA5, std::string::npos},
        {"a CRC changed", first_idat + 4 + 1500, 0x00, std::string::npos},
        {"header CRC changed", 8 + 8 + 13 + 1, 0x77, std::string::npos},
        {"a chunk's type changed to an unknown critical one", first_idat, 'X', std::string::npos},
        {"cut in the image data", std::string::npos, 0, middle},
        {"cut before the image data", std::string::npos, 0, first_idat - 2},
        {"deflate block type broken", first_idat + 6, 0xFF, std::string::npos},
        {"checksum of the image data changed", whole.rfind("IEND") - 4 - 4 - 2, 0x00, std::string::npos},
    };
    for (const damage& d : damages) {
      SCOPED_TRACE(d.what);
      std::string bytes = whole.substr(0, std::min(d.keep, whole.size()));
      if (d.at != std::string::npos)
        bytes[d.at] = static_cast<char>(bytes[d.at] == static_cast<char>(d.value) ? ~d.value : d.value);
      write_file("damaged.png", bytes);
      int own_result = -1, libpng_result = -1;
      bool taken = true;
      load_both(dir + "/damaged.png", own_result, libpng_result, taken);
      EXPECT_FALSE(taken);
      EXPECT_EQ(own_result, libpng_result);
      if (own_result == load_ok && libpng_result == load_ok) {
        EXPECT_TRUE(same_pictures());
      }
    }
  }
}

// A file whose last image chunk's CRC is damaged, all its image data
// whole, shows every row, through the row decoder and through libpng
// alone: libpng finds the fault while reading the last row, after it has
// written the row out.
TEST_F(PngRowsTest, DamageAfterTheLastRowKeepsEveryRow) {
  const png_kind kind{"small", 300, 200, 2, 8, 0, PNG_ALL_FILTERS, false, 0};
  const std::string whole = png_bytes(kind);
  write_file("whole.png", whole);
  int own_result = -1, libpng_result = -1;
  bool taken = false;
  load_both(dir + "/whole.png", own_result, libpng_result, taken);
  ASSERT_EQ(own_result, load_ok);
  const fitted_picture intact = own;
  // The last image chunk stands just before IEND's length.
  const size_t end_chunk = whole.rfind("IEND");
  ASSERT_NE(end_chunk, std::string::npos);
  ASSERT_EQ(whole.rfind("IDAT", end_chunk), whole.rfind("IDAT"));
  std::string bytes = whole;
  bytes[end_chunk - 4 - 2] = static_cast<char>(~bytes[end_chunk - 4 - 2]);
  write_file("damaged.png", bytes);
  load_both(dir + "/damaged.png", own_result, libpng_result, taken);
  EXPECT_TRUE(taken);
  EXPECT_EQ(own_result, load_ok);
  EXPECT_EQ(libpng_result, load_ok);
  EXPECT_TRUE(own.rgb == intact.rgb);
  EXPECT_TRUE(libpngs.rgb == intact.rgb);
}

}  // namespace
}  // namespace tov::testing
