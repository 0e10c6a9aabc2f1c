// The orientation a camera records in Exif data (a JPEG's APP1 block, a
// WebP's EXIF chunk): how the stored rows must be turned to stand upright.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tov::loader {

// Orientation values: 1 upright, 2 mirrored left to right, 3 turned half
// round, 4 mirrored top to bottom, 5 mirrored along the main diagonal,
// 6 to be turned a quarter clockwise, 7 mirrored along the other diagonal,
// 8 to be turned a quarter anticlockwise.
inline constexpr int orientation_upright = 1;

// The orientation in an APP1 block (bytes after the marker's length), or
// orientation_upright when the block is not Exif or holds none.
int exif_orientation(const uint8_t* block, size_t size);

// The same for Exif data that starts at its TIFF header ("II" or "MM"),
// as a WebP file's EXIF chunk holds it; a block that starts "Exif" as in
// a JPEG is read too.
int exif_data_orientation(const uint8_t* data, size_t size);

// Whether an orientation exchanges width and height.
inline bool orientation_turns(int orientation) { return orientation >= 5 && orientation <= 8; }

// Where the pixel at x, y of the upright picture is stored in a stored
// picture of width x height.
void stored_position(int orientation, int width, int height, int x, int y, int& stored_x, int& stored_y);

}  // namespace tov::loader
