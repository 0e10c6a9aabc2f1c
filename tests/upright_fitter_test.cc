// Fitting a turned or mirrored picture as it is stored and turning the fitted picture: the very picture
// that turning the whole stored picture upright and fitting it gives, in every orientation, reduced or
// not, and cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loader/picture/exif_orientation.h"
#include "loader/picture/fit.h"
#include "loader/picture/upright.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

// A stored picture of noise, width x height, the same for the same seed.
std::vector<uint8_t> noise(int width, int height, uint32_t seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (uint8_t& p : pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = static_cast<uint8_t>(seed >> 24);
  }
  return pixels;
}

// The fitted pictures (large: kept out of the stack).
fitted_picture turned_first, fitted_stored;

// The stored picture turned upright whole, then fitted: the first rows
// rows of it only (a picture cut short), the rest black.
void turn_then_fit(const std::vector<uint8_t>& stored, int width, int height, int rows, int orientation,
                   fitted_picture& out) {
  const bool turns = orientation_turns(orientation);
  const int up_width = turns ? height : width, up_height = turns ? width : height;
  std::vector<uint8_t> row(static_cast<size_t>(up_width) * 3);
  picture_fitter fitter;
  fitter.begin(up_width, up_height, up_width, up_height, out);
  for (int y = 0; y < up_height; ++y) {
    for (int x = 0; x < up_width; ++x) {
      int sx = 0, sy = 0;
      stored_position(orientation, width, height, x, y, sx, sy);
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = sy < rows ? stored[(static_cast<size_t>(sy) * width + sx) * 3 + c] : 0;
    }
    fitter.row(row.data());
  }
  fitter.finish();
}

// The same through the upright fitter, which takes the stored rows as they
// come and the first rows rows only.
void fit_stored(const std::vector<uint8_t>& stored, int width, int height, int rows, int orientation,
                fitted_picture& out) {
  const bool turns = orientation_turns(orientation);
  picture_fitter fitter;
  upright_fitter upright;
  upright.begin(fitter, orientation, turns ? height : width, turns ? width : height, width, height, out);
  for (int y = 0; y < rows; ++y) upright.row(stored.data() + static_cast<size_t>(y) * width * 3);
  upright.finish();
}

// In every orientation, for pictures reduced across, down, both or not at
// all, of odd sizes, whole and cut short, the picture and its place are
// the same to the byte.
TEST(UprightFitterTest, FittingStoredRowsThenTurningIsTurningThenFitting) {
  struct size_case {
    int width, height;
  };
  const size_case sizes[] = {{64, 48}, {400, 640}, {401, 639}, {1000, 333}, {333, 1000}, {1203, 917}, {700, 300}};
  for (const size_case& s : sizes)
    for (int orientation = 1; orientation <= 8; ++orientation)
      for (int rows : {s.height, s.height / 2 + 1}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + ", orientation " +
                     std::to_string(orientation) + ", rows " + std::to_string(rows));
        const std::vector<uint8_t> stored = noise(s.width, s.height, static_cast<uint32_t>(s.width * 31 + s.height));
        turn_then_fit(stored, s.width, s.height, rows, orientation, turned_first);
        fit_stored(stored, s.width, s.height, rows, orientation, fitted_stored);
        EXPECT_EQ(fitted_stored.width, turned_first.width);
        EXPECT_EQ(fitted_stored.height, turned_first.height);
        EXPECT_EQ(fitted_stored.left, turned_first.left);
        EXPECT_EQ(fitted_stored.top, turned_first.top);
        EXPECT_TRUE(fitted_stored.rgb == turned_first.rgb);
      }
}

// A stored picture held whole (four bytes a pixel, rows with room after
// them) goes through the same fitter: the picture it gives is the one its
// rows give one by one.
TEST(UprightFitterTest, StoredPictureHeldWholeGivesTheSamePicture) {
  const int width = 900, height = 700;
  const std::vector<uint8_t> rgb = noise(width, height, 7);
  const size_t stride = static_cast<size_t>(width) * 4 + 12;
  std::vector<uint8_t> rgba(stride * height, 0xEE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rgba[y * stride + x * 4 + c] = rgb[(static_cast<size_t>(y) * width + x) * 3 + c];
  for (int orientation : {1, 6}) {
    SCOPED_TRACE(orientation);
    const bool turns = orientation_turns(orientation);
    turn_then_fit(rgb, width, height, height, orientation, turned_first);
    picture_fitter fitter;
    const stored_picture stored{rgba.data(), stride, 4, width, height};
    ASSERT_EQ(fit_upright(stored, orientation, turns ? height : width, turns ? width : height, fitter, fitted_stored),
              load_ok);
    EXPECT_TRUE(fitted_stored.rgb == turned_first.rgb);
  }
}

}  // namespace
}  // namespace tov::testing
