// Sixel images of pictures in up to 256 colours: one colour register for
// each colour the picture uses, its own height (not rounded to the six-pixel
// bands), and bands drawn colour over colour so that the pixels a later
// colour paints cost the earlier ones nothing.
#pragma once

#include <cstdint>
#include <string>

namespace tov::machine {

// The most colour registers an image uses.
inline constexpr int max_sixel_colours = 256;

// The percent (0..100) that a register gives for an 8-bit channel value.
constexpr unsigned sixel_percent(unsigned value) { return (value * 100 + 127) / 255; }

// The 8-bit value that a register's percent shows.
constexpr unsigned sixel_level(unsigned percent) { return (percent * 255 + 50) / 100; }

// Appends the sixel image (DCS to ST) of width x height colour numbers
// (0..palette_size - 1, row after row, stride width) with palette[n] =
// 0xRRGGBB. Only the colours that occur get a register, numbered as the
// colours are.
void encode_sixel(const uint8_t* colours, int width, int height, const uint32_t* palette, int palette_size,
                  std::string* out);

}  // namespace tov::machine
