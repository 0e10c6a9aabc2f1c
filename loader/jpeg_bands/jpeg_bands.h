// Decoding a large baseline JPEG in bands on several threads, at 1/8 or
// 2/8 of its size, straight into the fitted picture. A JPEG's coded data is
// one stream of Huffman codes with no marks of where a row of blocks
// starts, so each thread first decodes its part of the stream from a guess
// and the guesses are tied together where a thread's decoding meets the
// next thread's (Huffman codes fall back into step after a few blocks);
// then every thread decodes its band again from the point now known, and
// adds its blocks' means into the fitted picture, one MCU at a time (no
// row of the decoded picture is ever held whole). A file with restart
// markers is cut at the markers instead. Whatever the bands cannot take
// (progressive or arithmetic coding, unusual sampling, a turned or broken
// file) is left to libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/picture/fit.h"
#include "loader/jpeg_bands/jpeg_layout.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// Result codes of decode_jpeg_in_bands.
inline constexpr int bands_ok = 0;
inline constexpr int bands_unsuitable = 1;  // nothing decided: decode it with libjpeg

// Whether the loader may decode in bands (the tests turn it off to compare
// with libjpeg's decoding of the same file).
extern bool jpeg_bands_allowed;

// The fewest coded bytes worth a band of their own.
inline constexpr size_t band_min_bytes = 48 * 1024;

// The fewest bands, one thread each, that are faster than libjpeg alone:
// every band passes over its part of the coded data twice (to find where
// its blocks start, then to decode them), so two bands take about as long
// as libjpeg's one pass over the whole (measured: no faster on two
// processors, twice as fast on three).
inline constexpr int bands_that_win = 3;

// Decodes the JPEG file held in data (size bytes, with at least
// band_padding bytes of room after them that the decoder may write) and
// fits it into out (fitter places the picture), filling the report as the
// libjpeg path does. data is changed. As many bands as there are workers
// and coded data for them, and at least fewest_bands (at least 2). Returns
// bands_ok, or bands_unsuitable with out and the report to be filled again.
int decode_jpeg_in_bands(uint8_t* data, size_t size, picture_fitter& fitter, fitted_picture& out,
                         decode_report& report, int fewest_bands = 2);

// Room the decoder needs after the file's bytes.
inline constexpr size_t band_padding = coded_padding;

}  // namespace tov::loader
