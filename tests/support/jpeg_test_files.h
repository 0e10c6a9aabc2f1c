// Test JPEGs for the band and the scan decoders: a photograph-like picture
// written in every way a JPEG can store it (sampling, restart markers,
// tables, progressive scripts), and how near two fitted pictures are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loader/picture/picture.h"

namespace tov::testing {

// How a test JPEG is written.
struct jpeg_kind {
  int width, height;
  int luma_h, luma_v;     // luma blocks per MCU across and down (chroma 1 x 1)
  bool grey;
  unsigned restart;       // MCUs between restart markers, 0 for none
  bool restart_rows;      // a restart marker every MCU row instead
  int quality;
  bool progressive;
  bool stored_rgb;        // red, green, blue stored as they are, not as YCbCr
  bool one_table;         // chroma coded with the luma's Huffman and quantisation tables
  int script = 0;         // progressive: 0 libjpeg's own scans, else one of progressive_scripts
};

// The progressive scripts beside libjpeg's own: 1 spectral bands only (no
// refinement), 2 every coefficient refined twice and the DC values of
// each component in a scan of their own.
inline constexpr int progressive_scripts = 2;

// Writes the picture as a JPEG of the given kind; returns its bytes.
std::vector<uint8_t> jpeg_bytes(const jpeg_kind& k);

// The kind in words, for the failure's trace.
std::string describe(const jpeg_kind& k);

// The picture as it truly averages: decoded whole by libjpeg (chroma
// smoothed to every pixel) and fitted by the loader's fitter.
void fit_whole(const std::vector<uint8_t>& bytes, loader::fitted_picture& out);

// Expects own, a decoder's fitted picture of bytes (a JPEG of kind k, its
// report own_report), to be libjpeg's (reference, with expected) to within
// what the eye cannot tell: decoded at the same size and standing in the
// same place, and where libjpeg keeps the chroma at the size the decoders
// do (not sampled, halved both ways, grey) each channel of each pixel
// within a few steps and on the whole within half a step. Chroma halved
// one way only libjpeg decodes at half size and smooths; the decoders keep
// it at full size, so their picture is held to be at least as near as
// libjpeg's to the average of the picture decoded whole.
void expect_like_libjpeg(const jpeg_kind& k, const std::vector<uint8_t>& bytes, const loader::decode_report& own_report,
                         const loader::decode_report& expected, const loader::fitted_picture& own,
                         const loader::fitted_picture& reference);

// The largest and the mean difference of two fitted pictures' channels.
void difference(const loader::fitted_picture& a, const loader::fitted_picture& b, int& worst, double& mean);

}  // namespace tov::testing
