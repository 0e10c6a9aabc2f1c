// Sixel images of pictures in few colours: one colour register for each
// colour the picture uses, its own height (not rounded to the six-pixel
// bands), and bands drawn colour over colour so that the pixels a later
// colour paints cost the earlier ones nothing.
#pragma once

#include <cstdint>
#include <string>

namespace tov::machine {

// Appends the sixel image (DCS to ST) of width x height colour numbers
// (0..15, row after row, stride width) with palette[n] = 0xRRGGBB. Only the
// colours that occur get a register, numbered as the colours are.
void encode_sixel(const uint8_t* colours, int width, int height, const uint32_t* palette,
                  std::string* out);

}  // namespace tov::machine
