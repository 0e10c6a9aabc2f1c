// Fitting a picture into the 640 x 400 screen: its proportions kept, never
// enlarged, centred on a black border, and made smaller by area averaging
// (every screen pixel is the mean of the decoded pixels it covers). The rows
// arrive one at a time, so no decoder has to hold the whole picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "loader/picture/picture.h"

namespace tov::loader {

// The size a picture of width x height takes on the screen: itself when it
// fits, else the largest size of the same proportions that fits (each side
// at least 1 pixel).
void fit_size(int width, int height, int& fitted_width, int& fitted_height);

// The scale numerator over 8 for the smallest scaled JPEG decoding of a
// width x height picture that still covers its fitted size (with
// decode_for_detail, that covers it well enough for its detail).
int jpeg_scale_numerator(int width, int height);

// Whether pictures are decoded for their detail (tovload --full). At 1/8
// of its size each decoded pixel of a JPEG is the mean of a block of 8 x 8,
// and fitted pixels that straddle such blocks lose the detail inside them:
// a picture decoded barely larger than its fitted size comes out blurred,
// which 16 colours hide and full colours show. With this set, 1/8 is taken
// only where it covers the fitted size one and a half times over; else 2/8.
extern bool decode_for_detail;

// The rounded mean of a sum over weight (the mean rounded half up), the
// quotient taken through reciprocal (1 / weight) and put right where the
// floating point missed by one.
inline uint8_t rounded_mean(uint64_t sum, uint64_t weight, double reciprocal) {
  const uint64_t total = sum + weight / 2;
  uint64_t q = static_cast<uint64_t>(static_cast<double>(total) * reciprocal);
  if (q * weight > total) --q;
  else if ((q + 1) * weight <= total) ++q;
  return static_cast<uint8_t>(q);
}

// Averages decoded rows into a fitted picture.
class picture_fitter {
 public:
  // Starts a picture stored as source_width x source_height and decoded as
  // decoded_width x decoded_height (a decoder may decode it smaller, never
  // smaller than its fitted size). Clears out to black and places the
  // picture's rectangle.
  void begin(int source_width, int source_height, int decoded_width, int decoded_height,
             fitted_picture& out);

  // Starts a picture decoded as decoded_width x decoded_height, reduced to
  // exactly fitted_width x fitted_height (at most the decoded size, and
  // fitted_width x fitted_height at most screen_pixels) and written packed
  // into pixels (fitted_width x 3 bytes a row), which it clears to black.
  void begin_packed(int decoded_width, int decoded_height, int fitted_width, int fitted_height,
                    uint8_t* pixels);

  // Takes the next decoded row: decoded_width pixels of red, green, blue.
  void row(const uint8_t* rgb);

  // Ends the picture; rows that never came (a picture cut short) are black.
  void finish();

  // Rows taken so far.
  int rows_taken() const { return source_row_; }

 private:
  void emit_row();
  // Begins the reduction into target (rows stride bytes apart).
  void start(int decoded_width, int decoded_height, uint8_t* target, size_t stride);

  // Where fitted column x's decoded pixels begin and end (first and last
  // are partly covered, with the weights given; those between wholly).
  struct column_span {
    uint16_t first, last;
    uint32_t first_weight, last_weight;
  };

  uint8_t* target_ = nullptr;  // the fitted picture's first pixel, or nullptr between pictures
  size_t target_stride_ = 0;   // bytes from one of its rows to the next
  int in_width_ = 0, in_height_ = 0;  // decoded size
  int out_width_ = 0, out_height_ = 0;
  int source_row_ = 0;  // decoded rows taken
  int target_row_ = 0;  // fitted rows written
  uint64_t weight_ = 1;       // of each fitted pixel: decoded width times height
  double reciprocal_ = 1;     // 1 / weight_
  std::array<column_span, screen_width> columns_{};
  std::array<uint32_t, screen_width * 3> row_sum_{};  // one decoded row, summed across
  std::array<uint64_t, screen_width * 3> area_sum_{};  // the fitted row being gathered
};

}  // namespace tov::loader
