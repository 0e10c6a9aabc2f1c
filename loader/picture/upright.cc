// Reading a stored picture out upright: each upright row is a straight line
// through the stored picture (a row, a column, either way round), walked
// with one step.
#include "loader/picture/upright.h"

#include <memory>
#include <new>

#include "loader/picture/exif_orientation.h"

namespace tov::loader {

int fit_upright(const stored_picture& stored, int orientation, int source_width, int source_height,
                picture_fitter& fitter, fitted_picture& out) {
  const bool turns = orientation_turns(orientation);
  const int width = turns ? stored.height : stored.width;
  const int height = turns ? stored.width : stored.height;
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[static_cast<size_t>(width) * 3]);
  if (!row) return load_failed;
  fitter.begin(source_width, source_height, width, height, out);
  // The stored pixel of upright x = 0 and the step from one x to the next.
  auto at = [&](int x, int y) {
    int sx = 0, sy = 0;
    stored_position(orientation, stored.width, stored.height, x, y, sx, sy);
    return static_cast<ptrdiff_t>(sy) * static_cast<ptrdiff_t>(stored.stride) +
           static_cast<ptrdiff_t>(sx) * stored.bytes_per_pixel;
  };
  const ptrdiff_t step = width > 1 ? at(1, 0) - at(0, 0) : 0;
  for (int y = 0; y < height; ++y) {
    ptrdiff_t offset = at(0, y);
    uint8_t* d = row.get();
    for (int x = 0; x < width; ++x, offset += step, d += 3) {
      const uint8_t* p = stored.pixels + offset;
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
    }
    fitter.row(row.get());
  }
  fitter.finish();
  return load_ok;
}

}  // namespace tov::loader
