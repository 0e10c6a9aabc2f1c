// Choosing a picture's few colours from a histogram of its pixels, on the
// 4-bit levels that the analog palette shows exactly.
#pragma once

#include <array>
#include <cstdint>

#include "loader/picture/picture.h"

namespace tov::loader {

// One chosen colour as 8-bit values, each a multiple of 17 (a 4-bit level).
struct palette_colour {
  uint8_t r, g, b;
};

// The colours chosen for a picture.
struct chosen_palette {
  std::array<palette_colour, max_colours> colours;
  int count;  // entries in use
};

// Weights of red, green and blue in the distance between two colours: the
// eye tells green steps apart best. Blue weighs as much as red: weighed
// less, the blues of skies and shadows get too few of the 16 colours, and
// photographs come out farther from themselves (the colour benchmark's
// blurred error).
inline constexpr int weight_red = 3;
inline constexpr int weight_green = 4;
inline constexpr int weight_blue = 3;

// Chooses at most colour_limit (2..16) colours for the rectangle of the
// fitted picture. With keep_black, black is one of them, whether the
// rectangle holds black or not. Colours that fall on the same levels are
// kept once, so fewer may come back.
void choose_palette(const fitted_picture& picture, int colour_limit, bool keep_black, chosen_palette& out);

}  // namespace tov::loader
