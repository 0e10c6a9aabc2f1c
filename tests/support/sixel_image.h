// Test helper: a sixel image read back into pixels, as a terminal would
// paint it, with its colour registers and declared size.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tov::testing {

// A decoded sixel image.
struct sixel_image {
  bool ok = false;                      // the string parsed as a sixel image
  std::string error;                    // why not, when it did not
  int declared_width = 0, declared_height = 0;  // its raster attributes
  int width = 0, height = 0;            // the extent of the pixels it paints
  std::map<int, uint32_t> registers;    // register -> its R, G, B percents as 0xRRGGBB
  std::vector<int> pixels;              // register painted last at y * width + x, -1 none

  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes the body of a DCS string (what follows ESC P, up to ST).
sixel_image decode_sixel(const std::string& body);

// A colour 0xRRGGBB as the percents of a sixel register (each channel
// rounded to the nearest percent), packed as registers holds them.
uint32_t sixel_percents(uint32_t rgb);

}  // namespace tov::testing
