// PNG files that are not interlaced, decoded without libpng: the image
// data inflated by ISA-L (about three times zlib's speed), unfiltered and
// turned into the rows libpng's path makes of them (8 bits a channel, over
// black where transparent), a row at a time. Whatever this decoder does not
// take (an interlaced file, a chunk out of the common order, a checksum
// that fails, data cut short) is left to libpng, from the file's start.
#pragma once

#include <cstdio>

#include "loader/picture/fit.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// Result codes of decode_png_rows.
inline constexpr int png_rows_ok = 0;
inline constexpr int png_rows_unsuitable = 1;  // decode it with libpng

// Whether the loader may decode PNG rows here (the tests turn it off to
// compare with libpng's decoding of the same file).
extern bool png_rows_allowed;

// Decodes the PNG file from its start and fits it into out, filling the
// report as the libpng path does. Returns png_rows_ok, or
// png_rows_unsuitable with out and the report to be filled again.
int decode_png_rows(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report);

}  // namespace tov::loader
