// Pictures stored turned or mirrored (an Exif or TIFF orientation), fitted
// upright without being held whole: the stored rows are fitted as they
// come into the fitted size turned back to the stored orientation, and the
// fitted picture is turned upright at the end. Area averaging and turning
// commute (each fitted pixel is the mean of the same decoded pixels with the
// same weights either way), so it is the very picture that turning the
// whole stored picture first and fitting it would give.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/picture/fit.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// Fits the stored rows of a picture into out, upright, through a fitter.
class upright_fitter {
 public:
  // Starts a picture that stands source_width x source_height once turned
  // as orientation (1..8) says, decoded as decoded_width x decoded_height
  // stored rows (a decoder may decode it smaller, never smaller than its
  // fitted size), fitted by fitter.
  void begin(picture_fitter& fitter, int orientation, int source_width, int source_height, int decoded_width,
             int decoded_height, fitted_picture& out);

  // Takes the next stored row: decoded_width pixels of red, green, blue.
  void row(const uint8_t* rgb) { fitter_->row(rgb); }

  // Ends the picture and turns it upright into out; stored rows that never
  // came (a picture cut short) are black.
  void finish();

  // Stored rows taken so far.
  int rows_taken() const { return fitter_ ? fitter_->rows_taken() : 0; }

 private:
  picture_fitter* fitter_ = nullptr;
  fitted_picture* out_ = nullptr;
  int orientation_ = 1;
  int stored_width_ = 0, stored_height_ = 0;  // the fitted picture before it is turned
};

// A stored picture held whole: width x height pixels of bytes_per_pixel
// bytes each, red, green and blue first, rows stride bytes apart, the top
// row first.
struct stored_picture {
  const uint8_t* pixels;
  size_t stride;
  int bytes_per_pixel;
  int width, height;
};

// Fits a stored picture held whole into out, upright as orientation says
// (the picture standing source_width x source_height). Returns load_ok, or
// load_failed when there is no memory for a row.
int fit_upright(const stored_picture& stored, int orientation, int source_width, int source_height,
                picture_fitter& fitter, fitted_picture& out);

}  // namespace tov::loader
