// Colour numbers split into the four graphics planes: bit n to plane n, leftmost pixel in bit 7.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "loader/colours/planes.h"

namespace tov::loader {
namespace {

// The stage's records (large: kept out of the stack).
indexed_picture picture;
picture_planes planes;

// The colours 0..15 from the left of the top row: the bytes of each plane
// hold the matching bit of eight pixels, the first pixel in bit 7.
TEST(PlanesTest, SixteenColoursAcrossTheFirstSixteenPixels) {
  picture.colours.fill(0);
  for (int x = 0; x < 16; ++x) picture.colours[x] = static_cast<uint8_t>(x);
  split_planes(picture, planes);
  // Pixels 0..7 hold colours 0..7, pixels 8..15 colours 8..15.
  const uint8_t expected[4][2] = {{0x55, 0x55}, {0x33, 0x33}, {0x0F, 0x0F}, {0x00, 0xFF}};
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE("plane " + std::to_string(p));
    EXPECT_EQ(planes[p][0], expected[p][0]);
    EXPECT_EQ(planes[p][1], expected[p][1]);
    int others = 0;
    for (int i = 2; i < plane_size; ++i) others += planes[p][i] != 0;
    EXPECT_EQ(others, 0);
  }
}

// One pixel alone lands in one bit of one byte of each plane its colour
// has a bit for: byte y * 80 + x / 8, bit 7 - x % 8.
TEST(PlanesTest, OnePixelSetsOneBitOfItsPlanes) {
  struct pixel_case {
    int x, y, colour;
  };
  const pixel_case cases[] = {
      {0, 0, 15}, {7, 0, 1}, {8, 1, 6}, {319, 200, 9}, {639, 399, 8}, {633, 17, 4}, {100, 250, 2},
  };
  for (const pixel_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " colour " + std::to_string(c.colour));
    picture.colours.fill(0);
    picture.colours[c.y * screen_width + c.x] = static_cast<uint8_t>(c.colour);
    split_planes(picture, planes);
    const int byte = c.y * 80 + c.x / 8;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (c.x % 8));
    for (int p = 0; p < 4; ++p) {
      SCOPED_TRACE("plane " + std::to_string(p));
      EXPECT_EQ(planes[p][byte], c.colour & (1 << p) ? bit : 0);
      int others = 0;
      for (int i = 0; i < plane_size; ++i) others += i != byte && planes[p][i] != 0;
      EXPECT_EQ(others, 0);
    }
  }
}

}  // namespace
}  // namespace tov::loader
