// Test helper: the picture that tovload -o writes, read back as the 4-bit
// levels of each of its 640 x 400 pixels.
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

}  // namespace tov::testing
