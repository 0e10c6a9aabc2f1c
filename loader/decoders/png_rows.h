// PNG files that are not interlaced, decoded without libpng: the image
// data inflated by ISA-L (about three times zlib's speed), unfiltered and
// turned into the rows libpng's path makes of them (8 bits a channel, over
// black where transparent), a row at a time. Whatever this decoder does not
// take (an interlaced file, a chunk out of the common order, a checksum
// that fails, data cut short) is left to libpng, from the file's start.
#pragma once

#include <cstdio>

#include "loader/decoders/own_decoder.h"

namespace tov::loader {

// Whether the loader may decode PNG rows here (the tests turn it off to
// compare with libpng's decoding of the same file).
extern bool png_rows_allowed;

// The own decoder of PNG (own_decoder.h): decodes the PNG file from its
// start and fits it into out, filling the report as the libpng path does.
// Returns own_decoder_took, or own_decoder_left with out and the report to
// be filled again.
int decode_png_rows(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report);

}  // namespace tov::loader
