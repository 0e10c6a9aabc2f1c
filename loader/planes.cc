// Splitting colour numbers into bit planes.
#include "loader/planes.h"

namespace tov::loader {

// Each run of eight colour numbers becomes one byte in each plane, with bit p going to plane p: a
// leftmost pixel of 5 sets 0x80 in planes 0 and 2.
void split_planes(const indexed_picture& picture, picture_planes& planes) {
  const uint8_t* px = picture.colours.data();
  for (int i = 0; i < plane_size; ++i, px += 8) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int bit = 0; bit < 8; ++bit) {
      uint8_t c = px[bit];
      uint8_t mask = static_cast<uint8_t>(0x80 >> bit);
      for (int p = 0; p < 4; ++p)
        if (c & (1 << p)) bytes[p] |= mask;
    }
    for (int p = 0; p < 4; ++p) planes[p][i] = bytes[p];
  }
}

}  // namespace tov::loader
