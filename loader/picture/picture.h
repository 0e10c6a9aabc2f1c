// The records the picture loader passes from stage to stage: what a decoder
// found, the picture fitted into the 640 x 400 screen, and the picture in
// 16 colour numbers with its palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tov::loader {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 400;
inline constexpr int screen_pixels = screen_width * screen_height;
inline constexpr int max_colours = 16;

// Result codes of the loader's operations.
inline constexpr int load_ok = 0;
inline constexpr int load_failed = 1;  // reason filled in

// What the decoder of a file found and how it decoded it.
struct decode_report {
  const char* format = "";     // "JPEG", "PNG", "GIF", "BMP", "WebP", "HEIF", "AVIF", "TIFF"
  int source_width = 0;        // the picture as stored
  int source_height = 0;
  int decoded_width = 0;       // the rows handed to the fitter
  int decoded_height = 0;
  int scale_num = 1;           // decoded = source * scale_num / scale_denom
  int scale_denom = 1;
  int orientation = 1;         // the orientation turned upright here (JPEG, WebP, TIFF), 1 when upright
  size_t buffer_bytes = 0;     // largest pixel buffer the decoder held at once
};

// The picture fitted into the screen: every pixel of the screen as red,
// green, blue bytes, and where the picture stands (the rest is the black
// border).
struct fitted_picture {
  std::array<uint8_t, screen_pixels * 3> rgb;
  int left, top, width, height;  // the picture's rectangle on the screen
};

// The picture as colour numbers, one byte per screen pixel, and the palette
// entries as 4-bit levels: green bits 8..11, red 4..7, blue 0..3.
struct indexed_picture {
  std::array<uint8_t, screen_pixels> colours;
  std::array<uint16_t, max_colours> palette;
  int colour_count;  // entries in use, from 0
};

// The four planes of one graphics page: blue, red, green, fourth; 80 bytes a
// line, the leftmost pixel in bit 7.
inline constexpr int plane_size = screen_width / 8 * screen_height;
using picture_planes = std::array<std::array<uint8_t, plane_size>, 4>;

}  // namespace tov::loader
