// Reading a picture file: the format is told from the file's first bytes,
// and the decoder made for it hands the rows to the fitter. A damaged file
// shows as much of its picture as decodes; only a file with no picture
// data in it at all is refused.
#pragma once

#include <cstdio>

#include "loader/picture/fit.h"
#include "loader/picture/memory_bound.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// Room for the reason a file cannot be read.
inline constexpr int reason_bytes = 200;

// The largest side and area accepted from a file, so that a header cannot
// ask for a buffer beyond reason.
inline constexpr int max_side = 65535;
inline constexpr long long max_area = 1LL << 28;

// Fills reason (room for reason_bytes) for a picture of width x height
// whose decoding would hold more than the loader's bound on memory
// (memory_bound.h); returns load_failed.
inline int refuse_too_large(char* reason, long long width, long long height) {
  snprintf(reason, reason_bytes, "picture too large to decode within %zu MB (%lld x %lld)", max_held_bytes >> 20,
           width, height);
  return load_failed;
}

// Reads the file at path and fits its picture into out. Returns load_ok, or
// load_failed with a one-line reason (no file name in it). A path that
// names no regular file is refused without waiting on it.
int load_picture(const char* path, fitted_picture& out, decode_report& report,
                 char (&reason)[reason_bytes]);

// The decoders, one per format. Each reads file from its start, fills the
// report and feeds fitter; returns load_ok or load_failed with a reason.
int decode_jpeg(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                char (&reason)[reason_bytes]);
int decode_png(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
               char (&reason)[reason_bytes]);
int decode_gif(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
               char (&reason)[reason_bytes]);
int decode_bmp(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
               char (&reason)[reason_bytes]);
int decode_webp(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                char (&reason)[reason_bytes]);
// HEIC/HEIF, or AVIF when avif is set (the brand the file gives).
int decode_heif(FILE* file, bool avif, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                char (&reason)[reason_bytes]);
int decode_tiff(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                char (&reason)[reason_bytes]);

}  // namespace tov::loader
