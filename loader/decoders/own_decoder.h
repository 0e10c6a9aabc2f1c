// The loader's own decoders of a format's common files, each with the
// format's library behind it (the PNG row decoder before libpng, the GIF
// frame decoder before giflib). An own decoder reads the file from its
// start and either takes it, handing the fitter the very rows the
// library's path makes of it, or leaves it: a kind it does not read,
// damage, data cut short. A file it leaves is read again from its start by
// the library into a fresh report, so that what a damaged file shows, and
// the reason a file is refused, are always the library's.
#pragma once

#include <cstddef>
#include <cstdio>

#include "loader/decoders/decode.h"
#include "loader/picture/fit.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// Result codes of an own decoder.
inline constexpr int own_decoder_took = 0;
inline constexpr int own_decoder_left = 1;  // the library's to decode

// An own decoder: decodes the file from its start and fits its picture into
// out, filling the report as the library's path does. Returns
// own_decoder_took, or own_decoder_left with out and the report to be
// filled again.
using own_decoder = int(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report);

// A library's path, as the format's decoder in decode.h: decodes the file
// from its start; load_ok, or load_failed with a reason.
using library_decoder = int(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                            char (&reason)[reason_bytes]);

// Decodes the file with own when allowed (the tests turn it off to compare
// with the library), and a file own leaves, or every file when not
// allowed, with library from the file's start and an empty report.
int decode_own_first(own_decoder* own, bool allowed, library_decoder* library, FILE* file, picture_fitter& fitter,
                     fitted_picture& out, decode_report& report, char (&reason)[reason_bytes]);

// Starts an own decoder's rows of a picture of format decoded at its stored
// size, width x height, holding buffer_bytes: the report filled as the
// library's path fills it, and the fitter begun.
void begin_own_rows(const char* format, int width, int height, size_t buffer_bytes, picture_fitter& fitter,
                    fitted_picture& out, decode_report& report);

// Ends an own decoder's rows: own_decoder_took when the picture came whole,
// else own_decoder_left.
int end_own_rows(picture_fitter& fitter, bool whole);

}  // namespace tov::loader
