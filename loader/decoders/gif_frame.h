// The first frame of a GIF decoded without giflib: the blocks read in
// order, the LZW codes decoded through a table of the strings seen, and
// each row of the frame handed on as soon as it is whole (an interlaced
// frame is held until its last pass), to the very rows giflib's path makes.
// Whatever this decoder does not take (broken blocks or codes, data cut
// short) is left to giflib, from the file's start.
#pragma once

#include <cstdio>

#include "loader/picture/fit.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// Result codes of decode_gif_frame.
inline constexpr int gif_frame_ok = 0;
inline constexpr int gif_frame_unsuitable = 1;  // decode it with giflib

// Whether the loader may decode GIF frames here (the tests turn it off to
// compare with giflib's decoding of the same file).
extern bool gif_frame_allowed;

// Decodes the GIF file's first frame from the file's start and fits the
// logical screen into out, filling the report as the giflib path does.
// Returns gif_frame_ok, or gif_frame_unsuitable with out and the report to
// be filled again.
int decode_gif_frame(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report);

}  // namespace tov::loader
