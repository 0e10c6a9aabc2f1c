// A picture held whole as it is stored, handed to the fitter upright: for
// the decoders whose files say the picture stands turned or mirrored (an
// Exif or TIFF orientation), and for those that hold the whole picture
// anyway.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/picture/fit.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// The largest stored picture held whole to be turned: a larger one is
// shown as it is stored.
inline constexpr size_t max_upright_bytes = size_t{256} << 20;

// A stored picture: width x height pixels of bytes_per_pixel bytes each,
// red, green and blue first, rows stride bytes apart, the top row first.
struct stored_picture {
  const uint8_t* pixels;
  size_t stride;
  int bytes_per_pixel;
  int width, height;
};

// Begins the fitter for the picture as it stands (source_width x
// source_height, the stored picture's proportions after orientation), hands
// it every row of the stored picture turned upright as orientation (1..8)
// says, and finishes. Returns load_ok, or load_failed when there is no
// memory for a row.
int fit_upright(const stored_picture& stored, int orientation, int source_width, int source_height,
                picture_fitter& fitter, fitted_picture& out);

}  // namespace tov::loader
