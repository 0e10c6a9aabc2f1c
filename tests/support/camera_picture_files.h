// Test pictures in the formats of today's cameras and phones, written in
// the test: WebP (libwebp's encoder), HEIC and AVIF (libheif's encoders),
// TIFF (written here with its directory first, as cameras and scanners
// write it, or through libtiff in tiles); each with an orientation.
#pragma once

#include <string>

#include "tests/support/picture_files.h"

namespace tov::testing {

// Writes a WebP, lossless or lossy (quality 90); an orientation other than
// 0 goes into an EXIF chunk of the extended form.
void write_webp(const std::string& path, int w, int h, const painter& paint, bool lossless, int orientation = 0);

// Writes a HEIC (x265) or, with avif, an AVIF (aom), of high quality and
// full chroma (or the chroma given: "420", "422"), the orientation as the
// file's turn and mirror; an Exif block, when given, as the picture's Exif
// item.
void write_heif(const std::string& path, int w, int h, const painter& paint, bool avif, int orientation = 1,
                const std::string& exif = "", const char* chroma = "444");

// How write_tiff stores a picture.
enum class tiff_kind {
  strips,     // uncompressed strips of 8 rows, the directory first
  tiled_lzw,  // 16 x 16 tiles, LZW, through libtiff (the directory last)
};

// Writes an 8-bit RGB TIFF with the orientation tag.
void write_tiff(const std::string& path, int w, int h, const painter& paint, tiff_kind kind = tiff_kind::strips,
                int orientation = 1);

}  // namespace tov::testing
