// The picture as the machine shows it, written as a PNG file: the 640 x 400
// screen in its chosen colours, dithered, with its border; or the same
// screen in full colour, as the full-colour layer holds it.
#pragma once

#include "loader/decoders/decode.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// Writes the screen of colour numbers with their palette (each 4-bit level
// as the 8-bit value that shows it) to path as an 8-bit palette PNG.
// Returns load_ok, or load_failed with a one-line reason.
int write_shown_png(const char* path, const indexed_picture& picture, char (&reason)[reason_bytes]);

// Writes the fitted screen in full colour (border included) to path as an
// 8-bit RGB PNG. Returns load_ok, or load_failed with a one-line reason.
int write_full_colour_png(const char* path, const fitted_picture& picture, char (&reason)[reason_bytes]);

}  // namespace tov::loader
