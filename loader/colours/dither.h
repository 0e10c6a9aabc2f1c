// Dithering the fitted picture into its chosen colours.
#pragma once

#include <array>
#include <cstdint>

#include "loader/colours/palette_choice.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// Maps every pixel of the picture's rectangle to the number of a palette
// colour (its index in palette) with Floyd-Steinberg error diffusion, row
// by row in alternate directions, and writes number[index] into colours at
// the pixel's place on the screen. The border is left as it is.
void dither_picture(const fitted_picture& picture, const chosen_palette& palette,
                    const std::array<uint8_t, max_colours>& number,
                    std::array<uint8_t, screen_pixels>& colours);

}  // namespace tov::loader
