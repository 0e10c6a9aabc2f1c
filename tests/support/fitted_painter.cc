// The fitted picture painter.
#include "tests/support/fitted_painter.h"

#include <cstdint>

namespace tov::testing {

using loader::screen_height;
using loader::screen_width;

// Clears the whole screen first, so nothing of an earlier picture remains in the border. paint
// receives coordinates relative to the rectangle, not the screen.
void paint_fitted(loader::fitted_picture& picture, int width, int height, const colour_painter& paint) {
  picture.rgb.fill(0);
  picture.width = width;
  picture.height = height;
  // An odd spare pixel goes to the right: 5 spare columns leave 2 on the left and 3 on the right.
  // The size must not exceed the screen's, or the pixel index leaves the picture.
  picture.left = (screen_width - width) / 2;
  picture.top = (screen_height - height) / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &picture.rgb[((picture.top + y) * screen_width + picture.left + x) * 3];
      auto [r, g, b] = paint(x, y);
      p[0] = static_cast<uint8_t>(r);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(b);
    }
}

colour fitted_at(const loader::fitted_picture& picture, int x, int y) {
  const uint8_t* p = &picture.rgb[(y * screen_width + x) * 3];
  return {p[0], p[1], p[2]};
}

}  // namespace tov::testing
