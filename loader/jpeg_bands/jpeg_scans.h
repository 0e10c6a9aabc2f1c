// Decoding a large progressive JPEG at 1/8 or 2/8 of its size, scan by
// scan, without keeping its coefficients: each block keeps only the means
// of its cells (as the band decoder takes them), every coefficient added
// into them as its value, or one more bit of it, comes; and which of its
// coefficients are not zero, and their signs, for the scans that refine
// them. The scans of the DC values and those of each component's AC
// coefficients are decoded at once on the loader's workers. At 1/8 only
// the DC values count, and the scans of the other coefficients are passed
// over. What this decoder does not take
// (arithmetic coding, unusual sampling, a turned or broken file) is left to
// libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/picture/fit.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// Result codes of decode_jpeg_scans.
inline constexpr int scans_ok = 0;
inline constexpr int scans_unsuitable = 1;  // nothing decided: decode it with libjpeg

// Whether the loader may decode progressive files scan by scan here (the
// tests turn it off to compare with libjpeg's decoding of the same file).
extern bool jpeg_scans_allowed;

// Whether the first bytes of a JPEG file (head, n of them) show a frame of
// progressive Huffman coding before its first scan, so that the file is
// one for decode_jpeg_scans.
bool progressive_frame(const uint8_t* head, size_t n);

// Decodes the progressive JPEG file held in data (size bytes) and fits it
// into out (fitter places the picture), filling the report as the libjpeg
// path does. Returns scans_ok, or scans_unsuitable with out and the report
// to be filled again.
int decode_jpeg_scans(const uint8_t* data, size_t size, picture_fitter& fitter, fitted_picture& out,
                      decode_report& report);

}  // namespace tov::loader
