// Splitting colour numbers into bit planes, eight pixels at a time: the
// eight colour numbers read as one 64-bit word, and each plane's bits
// gathered into one byte by a multiplication.
#include "loader/colours/planes.h"

#include <bit>
#include <cstring>

namespace tov::loader {

namespace {

// Bit 0 of each byte of a word.
constexpr uint64_t low_bits = 0x0101010101010101ULL;

// Moves bit 0 of byte j to bit 63 - j: the first pixel lands in bit 7 of
// the top byte. Every other product falls on a bit of its own outside the
// top byte, so nothing carries into it.
constexpr uint64_t gather = 0x8040201008040201ULL;

// The byte of plane p for eight pixels, one at a time.
uint8_t plane_byte(const uint8_t* px, int p) {
  uint8_t byte = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (px[bit] & (1 << p)) byte |= static_cast<uint8_t>(0x80 >> bit);
  return byte;
}

}  // namespace

void split_planes(const indexed_picture& picture, picture_planes& planes) {
  const uint8_t* px = picture.colours.data();
  for (int i = 0; i < plane_size; ++i, px += 8) {
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t word;
      std::memcpy(&word, px, sizeof word);
      for (int p = 0; p < 4; ++p) planes[p][i] = static_cast<uint8_t>((((word >> p) & low_bits) * gather) >> 56);
    } else {
      for (int p = 0; p < 4; ++p) planes[p][i] = plane_byte(px, p);
    }
  }
}

}  // namespace tov::loader
