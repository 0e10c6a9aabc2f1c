// Pixels with straight (not premultiplied) alpha laid over black, the
// border's colour: for the decoders whose libraries give alpha that way.
#pragma once

#include <cstdint>

namespace tov::loader {

// A row of width pixels of red, green, blue, alpha to red, green, blue.
inline void over_black(const uint8_t* rgba, uint8_t* rgb, int width) {
  for (int i = 0; i < width; ++i, rgba += 4, rgb += 3) {
    const unsigned a = rgba[3];
    rgb[0] = static_cast<uint8_t>((rgba[0] * a + 127) / 255);
    rgb[1] = static_cast<uint8_t>((rgba[1] * a + 127) / 255);
    rgb[2] = static_cast<uint8_t>((rgba[2] * a + 127) / 255);
  }
}

}  // namespace tov::loader
