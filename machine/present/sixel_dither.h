// A full-colour picture dithered into its sixel registers.
#pragma once

#include <cstdint>

#include "machine/present/sixel_palette.h"

namespace tov::machine {

// Maps width x height pixels of red, green, blue bytes (a row every stride
// bytes) to palette indices with Floyd-Steinberg error diffusion, row by
// row in alternate directions, into out (width indices a row).
void dither_sixel_picture(const uint8_t* rgb, int width, int height, int stride, const sixel_palette& palette,
                          uint8_t* out);

}  // namespace tov::machine
