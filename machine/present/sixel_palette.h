// The colour registers of a sixel image of a picture in full colour: up to
// 256 colours chosen for the picture, and the search for the register
// nearest a colour that the dithering asks for pixel by pixel.
#pragma once

#include <array>
#include <cstdint>

#include "machine/present/sixel_encoder.h"

namespace tov::machine {

// Colours chosen for a picture, as 0xRRGGBB, each one a register shows
// exactly (its channels on the registers' percent steps), each once, the
// darkest first.
struct sixel_palette {
  std::array<uint32_t, max_sixel_colours> colours;
  int count;
};

// Chooses at most limit (1..256) colours for width x height pixels of red,
// green, blue bytes (a row every stride bytes).
void choose_sixel_palette(const uint8_t* rgb, int width, int height, int stride, int limit,
                          sixel_palette* out);

// The colour of a palette nearest a colour, found without comparing every
// colour: the palette ordered by green, searched outward from the green
// asked for until no colour farther along can be nearer.
class nearest_colour {
 public:
  explicit nearest_colour(const sixel_palette& palette);

  // The palette index of the colour nearest r, g, b (squared distance);
  // hint, a colour likely to be near (or -1), shortens the search.
  int find(int r, int g, int b, int hint = -1) const;

 private:
  struct entry {
    int16_t r, g, b;
    uint8_t index;
  };
  std::array<entry, max_sixel_colours> sorted_;
  std::array<uint8_t, max_sixel_colours> position_;  // of each palette index in sorted_
  std::array<int16_t, 257> first_with_green_;  // first sorted entry of green >= g
  int count_;
};

}  // namespace tov::machine
