// The orientation tag of an Exif block, as the one Exif reader reads it
// (machine/picture_header/tiff_tags.h), and the pixel mapping of each
// orientation.
#include "loader/picture/exif_orientation.h"

#include <cstring>

#include "machine/picture_header/tiff_tags.h"

namespace tov::loader {

int exif_orientation(const uint8_t* block, size_t size) {
  if (size < 14 || std::memcmp(block, "Exif\0\0", 6) != 0) return orientation_upright;
  return exif_data_orientation(block, size);
}

int exif_data_orientation(const uint8_t* data, size_t size) {
  machine::tiff_facts facts;
  if (!machine::exif_facts(data, size, &facts) || facts.orientation == 0) return orientation_upright;
  return facts.orientation;
}

void stored_position(int orientation, int width, int height, int x, int y, int& stored_x, int& stored_y) {
  switch (orientation) {
    case 2: stored_x = width - 1 - x; stored_y = y; break;
    case 3: stored_x = width - 1 - x; stored_y = height - 1 - y; break;
    case 4: stored_x = x; stored_y = height - 1 - y; break;
    case 5: stored_x = y; stored_y = x; break;
    case 6: stored_x = y; stored_y = height - 1 - x; break;
    case 7: stored_x = width - 1 - y; stored_y = height - 1 - x; break;
    case 8: stored_x = width - 1 - y; stored_y = x; break;
    default: stored_x = x; stored_y = y; break;
  }
}

}  // namespace tov::loader
