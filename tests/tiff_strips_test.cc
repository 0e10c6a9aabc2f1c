// TIFF strips and tiles larger than a band: a picture stored in one strip or one tile is read in
// pieces, a row at a time for the common kinds, and shows the very picture that small strips of the
// same pixels show; a file that declares a vast picture in one strip is shown without holding it.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "loader/picture/memory_bound.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/run_program.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

using TiffStripsTest = LoaderTest;

// What a test TIFF holds and how it is stored.
struct tiff_picture {
  const char* name;
  uint16_t photometric;  // PHOTOMETRIC_RGB, _MINISWHITE or _PALETTE
  uint16_t samples;      // samples a pixel: 3 or 4 for RGB (the 4th unassociated alpha), 1 otherwise
  uint16_t compression;
};

// The sample values of pixel x, y, channel c: smooth slopes with a fine
// pattern over them, so that every reduction shows.
uint8_t sample(int x, int y, int c) {
  return static_cast<uint8_t>((x * (c + 1) + y * (3 - c) + ((x ^ y) & 7) * 9) & 0xFF);
}

// Writes w x h pixels of kind in strips of rows rows (or, with tile, in
// tiles of tile_w x tile_h) through libtiff.
void write_picture(const std::string& path, const tiff_picture& kind, int w, int h, int rows, int tile_w = 0,
                   int tile_h = 0) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, kind.compression);
  if (kind.samples == 4) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  std::vector<uint16_t> map(256 * 3);
  if (kind.photometric == PHOTOMETRIC_PALETTE) {
    for (int i = 0; i < 256; ++i) {
      map[i] = static_cast<uint16_t>(i * 257);
      map[256 + i] = static_cast<uint16_t>((255 - i) * 257);
      map[512 + i] = static_cast<uint16_t>((i * 7 & 0xFF) * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  }
  const int n = kind.samples;
  if (tile_w) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(tile_w));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<uint32_t>(tile_h));
    std::vector<uint8_t> tile(static_cast<size_t>(tile_w) * tile_h * n);
    for (int ty = 0; ty < h; ty += tile_h)
      for (int tx = 0; tx < w; tx += tile_w) {
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = ty; y < std::min(h, ty + tile_h); ++y)
          for (int x = tx; x < std::min(w, tx + tile_w); ++x)
            for (int c = 0; c < n; ++c) tile[((y - ty) * tile_w + (x - tx)) * n + c] = sample(x, y, c);
        TIFFWriteTile(tiff, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0);
      }
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rows));
    std::vector<uint8_t> line(static_cast<size_t>(w) * n);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < n; ++c) line[static_cast<size_t>(x) * n + c] = sample(x, y, c);
      TIFFWriteScanline(tiff, line.data(), static_cast<uint32_t>(y), 0);
    }
  }
  TIFFClose(tiff);
}

// The fitted picture of the first load, kept to compare.
fitted_picture first;

// A picture in one strip, whose decoded strip is larger than a band, is
// read a row at a time (RGB, RGB with unassociated alpha, grey stored
// white-is-zero, palette) and a picture in one tile in bands of fewer
// rows: each shows, to the byte, what the same pixels in strips of 16
// rows show, and the decoding holds no more than a band.
TEST_F(TiffStripsTest, OneLargeStripOrTileShowsWhatSmallStripsShow) {
  const tiff_picture kinds[] = {
      {"rgb", PHOTOMETRIC_RGB, 3, COMPRESSION_LZW},
      {"rgb with alpha", PHOTOMETRIC_RGB, 4, COMPRESSION_ADOBE_DEFLATE},
      {"grey", PHOTOMETRIC_MINISWHITE, 1, COMPRESSION_LZW},
      {"palette", PHOTOMETRIC_PALETTE, 1, COMPRESSION_NONE},
  };
  // 1500 x 3000 pixels of 4 bytes are 18 MB: more than a band.
  const int w = 1500, h = 3000;
  ASSERT_GT(static_cast<size_t>(w) * h * 4, max_band_bytes);
  for (const tiff_picture& kind : kinds) {
    SCOPED_TRACE(kind.name);
    write_picture(dir + "/small.tif", kind, w, h, 16);
    ASSERT_EQ(show(dir + "/small.tif"), load_ok) << reason;
    first = fitted;
    write_picture(dir + "/one.tif", kind, w, h, h);
    ASSERT_EQ(show(dir + "/one.tif"), load_ok) << reason;
    EXPECT_TRUE(fitted.rgb == first.rgb);
    EXPECT_EQ(fitted.width, first.width);
    EXPECT_LT(report.buffer_bytes, max_band_bytes);
    if (kind.samples == 3) {
      SCOPED_TRACE("one tile");
      write_picture(dir + "/tile.tif", kind, w, h, 0, 1504, 3008);
      ASSERT_EQ(show(dir + "/tile.tif"), load_ok) << reason;
      EXPECT_TRUE(fitted.rgb == first.rgb);
      EXPECT_LE(report.buffer_bytes, max_band_bytes + static_cast<size_t>(w) * 3);
    }
  }
}

// A small file that declares 16384 x 16384 pixels in one strip, with data
// for its first rows only: tovload shows those rows (the rest black) with
// nothing on standard error, and its decoding holds a row, not the strip.
TEST_F(TiffStripsTest, AVastDeclaredStripShowsItsRowsWithoutHoldingThem) {
  const std::string path = dir + "/vast.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  const uint32_t side = 16384;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, side);
  // The coded strip is built in a small buffer, not one of the strip's size.
  TIFFWriteBufferSetup(tiff, nullptr, 64 * 1024);
  std::vector<uint8_t> line(side * 3, 200);
  for (uint32_t y = 0; y < 64; ++y) TIFFWriteScanline(tiff, line.data(), y, 0);
  TIFFClose(tiff);

  program_result r = run_program({TOV_BUILD_DIR "/tovload", "-o", "shown.png", "vast.tif"}, "", dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(show(path), load_ok) << reason;
  EXPECT_EQ(report.source_width, 16384);
  EXPECT_LT(report.buffer_bytes, size_t{1} << 20);
  EXPECT_EQ(seen(320, 399), 0);  // the rows never stored are black
}

}  // namespace
}  // namespace tov::testing
