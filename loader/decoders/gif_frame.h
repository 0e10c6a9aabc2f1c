// The first frame of a GIF decoded without giflib: the blocks read in
// order, the LZW codes decoded through a table of the strings seen, and
// each row of the frame handed on as soon as it is whole (an interlaced
// frame is held until its last pass), to the very rows giflib's path makes.
// Whatever this decoder does not take (broken blocks or codes, data cut
// short) is left to giflib, from the file's start.
#pragma once

#include <cstdio>

#include "loader/decoders/own_decoder.h"

namespace tov::loader {

// The four passes of an interlaced frame, as the file stores its rows:
// every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
inline constexpr int interlace_first_row[4] = {0, 4, 2, 1};
inline constexpr int interlace_row_step[4] = {8, 8, 4, 2};

// Whether the loader may decode GIF frames here (the tests turn it off to
// compare with giflib's decoding of the same file).
extern bool gif_frame_allowed;

// The own decoder of GIF (own_decoder.h): decodes the GIF file's first
// frame from the file's start and fits the logical screen into out, filling
// the report as the giflib path does. Returns own_decoder_took, or
// own_decoder_left with out and the report to be filled again.
int decode_gif_frame(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report);

}  // namespace tov::loader
