// What a HEIF or AVIF file's boxes say of its primary picture before
// libheif decodes it: whether it is a grid of tiles (as phones write their
// photographs), each a coded picture of its own, or one coded picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tov::loader {

// The primary picture as the boxes describe it.
struct heif_primary {
  bool found = false;   // the boxes name a primary item and its type
  bool grid = false;    // a grid of tiles, each a picture of its own
};

// Reads the boxes of the file's size bytes at data.
heif_primary read_heif_primary(const uint8_t* data, size_t size);

}  // namespace tov::loader
