// The upright fitter: the stored rows fitted in the stored orientation into
// a packed picture, which is then read out upright into the screen's
// picture, each fitted pixel from the place the orientation gives.
#include "loader/picture/upright.h"

#include <algorithm>
#include <memory>
#include <new>

#include "loader/picture/exif_orientation.h"

namespace tov::loader {

namespace {

// The fitted picture in the stored orientation, packed (its width times 3
// bytes a row); it holds no more pixels than the screen.
std::array<uint8_t, screen_pixels * 3> stored_fitted;

}  // namespace

void upright_fitter::begin(picture_fitter& fitter, int orientation, int source_width, int source_height,
                           int decoded_width, int decoded_height, fitted_picture& out) {
  fitter_ = &fitter;
  out_ = &out;
  orientation_ = orientation >= 1 && orientation <= 8 ? orientation : orientation_upright;
  const bool turns = orientation_turns(orientation_);
  if (orientation_ == orientation_upright) {
    fitter_->begin(source_width, source_height, decoded_width, decoded_height, out);
    return;
  }
  // The fitted size of the upright picture, as picture_fitter::begin finds
  // it for the rows turned upright, then turned back.
  int width = 0, height = 0;
  fit_size(source_width, source_height, width, height);
  width = std::min(width, turns ? decoded_height : decoded_width);
  height = std::min(height, turns ? decoded_width : decoded_height);
  out.rgb.fill(0);
  out.width = width;
  out.height = height;
  out.left = (screen_width - width) / 2;
  out.top = (screen_height - height) / 2;
  stored_width_ = turns ? height : width;
  stored_height_ = turns ? width : height;
  fitter_->begin_packed(decoded_width, decoded_height, stored_width_, stored_height_, stored_fitted.data());
}

void upright_fitter::finish() {
  if (fitter_) fitter_->finish();
  if (!out_ || orientation_ == orientation_upright) {
    out_ = nullptr;
    return;
  }
  for (int y = 0; y < out_->height; ++y) {
    uint8_t* d = out_->rgb.data() + ((out_->top + y) * screen_width + out_->left) * 3;
    for (int x = 0; x < out_->width; ++x, d += 3) {
      int sx = 0, sy = 0;
      stored_position(orientation_, stored_width_, stored_height_, x, y, sx, sy);
      const uint8_t* s = stored_fitted.data() + (static_cast<size_t>(sy) * stored_width_ + sx) * 3;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  out_ = nullptr;
}

int fit_upright(const stored_picture& stored, int orientation, int source_width, int source_height,
                picture_fitter& fitter, fitted_picture& out) {
  std::unique_ptr<uint8_t[]> row;
  if (stored.bytes_per_pixel != 3) {
    row.reset(new (std::nothrow) uint8_t[static_cast<size_t>(stored.width) * 3]);
    if (!row) return load_failed;
  }
  upright_fitter upright;
  upright.begin(fitter, orientation, source_width, source_height, stored.width, stored.height, out);
  for (int y = 0; y < stored.height; ++y) {
    const uint8_t* p = stored.pixels + static_cast<size_t>(y) * stored.stride;
    if (row) {
      uint8_t* d = row.get();
      for (int x = 0; x < stored.width; ++x, p += stored.bytes_per_pixel, d += 3) {
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
      }
      upright.row(row.get());
    } else {
      upright.row(p);
    }
  }
  upright.finish();
  return load_ok;
}

}  // namespace tov::loader
