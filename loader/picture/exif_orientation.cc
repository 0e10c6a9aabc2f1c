// Reading the orientation tag from an Exif block (a TIFF header and its
// first directory), and the pixel mapping of each orientation.
#include "loader/picture/exif_orientation.h"

#include <cstring>

namespace tov::loader {

namespace {

// A 16- or 32-bit value in the block's byte order; 0 past its end.
uint32_t read16(const uint8_t* p, size_t at, size_t size, bool big) {
  if (at + 2 > size) return 0;
  return big ? uint32_t{p[at]} << 8 | p[at + 1] : uint32_t{p[at + 1]} << 8 | p[at];
}
uint32_t read32(const uint8_t* p, size_t at, size_t size, bool big) {
  if (at + 4 > size) return 0;
  uint32_t a = read16(p, at, size, big), b = read16(p, at + 2, size, big);
  return big ? a << 16 | b : b << 16 | a;
}

// The orientation tag of the first directory of a TIFF header.
int orientation_in_tiff(const uint8_t* tiff, size_t n) {
  if (n < 8) return orientation_upright;
  bool big;
  if (tiff[0] == 'M' && tiff[1] == 'M') big = true;
  else if (tiff[0] == 'I' && tiff[1] == 'I') big = false;
  else return orientation_upright;
  if (read16(tiff, 2, n, big) != 42) return orientation_upright;
  size_t directory = read32(tiff, 4, n, big);
  uint32_t entries = read16(tiff, directory, n, big);
  for (uint32_t i = 0; i < entries; ++i) {
    size_t entry = directory + 2 + 12 * static_cast<size_t>(i);
    if (entry + 12 > n) break;
    if (read16(tiff, entry, n, big) != 0x0112) continue;
    if (read16(tiff, entry + 2, n, big) != 3) break;  // not a SHORT
    uint32_t value = read16(tiff, entry + 8, n, big);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : orientation_upright;
  }
  return orientation_upright;
}

}  // namespace

int exif_orientation(const uint8_t* block, size_t size) {
  if (size < 14 || std::memcmp(block, "Exif\0\0", 6) != 0) return orientation_upright;
  return orientation_in_tiff(block + 6, size - 6);
}

int exif_data_orientation(const uint8_t* data, size_t size) {
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) return exif_orientation(data, size);
  return orientation_in_tiff(data, size);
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
