// Test pictures made straight in the fitter's record: a painted rectangle
// centred on the black border, as the fitter leaves a picture.
#pragma once

#include <functional>
#include <tuple>

#include "loader/picture/picture.h"

namespace tov::testing {

using colour = std::tuple<int, int, int>;  // 8-bit red, green, blue
using colour_painter = std::function<colour(int x, int y)>;

// Makes picture a width x height rectangle centred on a black border,
// painted pixel by pixel.
void paint_fitted(loader::fitted_picture& picture, int width, int height, const colour_painter& paint);

// The colour of the screen pixel at x, y of picture.
colour fitted_at(const loader::fitted_picture& picture, int x, int y);

}  // namespace tov::testing
