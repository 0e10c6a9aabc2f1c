// Pixels with straight (not premultiplied) alpha laid over black, the
// border's colour: for the decoders whose libraries give alpha that way,
// and for the PNG row decoder, which must round as the libpng path does.
#pragma once

#include <cstdint>

namespace tov::loader {

// One channel's value over black at alpha (both 0 to 255), rounded to the
// nearest.
constexpr uint8_t over_black(unsigned value, unsigned alpha) {
  return static_cast<uint8_t>((value * alpha + 127) / 255);
}

// A row of width pixels of red, green, blue, alpha to red, green, blue.
inline void over_black(const uint8_t* rgba, uint8_t* rgb, int width) {
  for (int i = 0; i < width; ++i, rgba += 4, rgb += 3) {
    const unsigned a = rgba[3];
    rgb[0] = over_black(rgba[0], a);
    rgb[1] = over_black(rgba[1], a);
    rgb[2] = over_black(rgba[2], a);
  }
}

}  // namespace tov::loader
