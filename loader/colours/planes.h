// The picture's colour numbers split into the four graphics planes.
#pragma once

#include "loader/picture/picture.h"

namespace tov::loader {

// Bit n of each pixel's colour number goes to plane n (blue, red, green,
// fourth), 8 pixels a byte with the leftmost in bit 7.
void split_planes(const indexed_picture& picture, picture_planes& planes);

}  // namespace tov::loader
