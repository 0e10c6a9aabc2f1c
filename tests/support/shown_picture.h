// Test helper: the picture that tovload -o writes, read back as the 4-bit
// levels of each of its 640 x 400 pixels, or as its red, green, blue bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tov::testing {

struct shown_picture {
  std::vector<uint16_t> words;  // green, red, blue levels as the palette word; empty when unread
  bool exact_levels = true;     // every channel a multiple of 17

  // The levels at x, y (0xFFFF when unread).
  uint16_t at(int x, int y) const { return words.empty() ? 0xFFFF : words[static_cast<size_t>(y) * 640 + x]; }
};

// Reads the PNG at path; words stays empty unless it is 640 x 400.
shown_picture read_shown_png(const std::string& path);

// A PNG read as red, green, blue bytes, and what it says of itself.
struct png_pixels {
  int width = 0, height = 0;
  bool rgb_stored = false;  // stored as 8-bit RGB (colour type 2), not through a palette
  std::vector<uint8_t> rgb;  // empty when unread

  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Reads a PNG from a file or from bytes in memory.
png_pixels read_png_file(const std::string& path);
png_pixels read_png_bytes(const std::string& bytes);

}  // namespace tov::testing
