// Colour choice for the picture: the palette chosen from the picture's
// histogram on 4-bit levels, so that every colour is one the analog
// palette shows exactly, then the picture dithered into it.
#include "loader/colours/quantise.h"

#include <algorithm>
#include <cstdio>

#include "loader/colours/dither.h"
#include "loader/colours/palette_choice.h"

namespace tov::loader {

namespace {

chosen_palette chosen;

// Brightness of a chosen colour, for putting the darkest colour first.
int brightness(const palette_colour& c) { return 3 * c.r + 6 * c.g + c.b; }

}  // namespace

void quantise_picture(const fitted_picture& picture, int colour_limit, indexed_picture& out) {
  out.colours.fill(0);
  out.palette.fill(0);
  out.colour_count = 1;
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return;
  colour_limit = std::clamp(colour_limit, 2, max_colours);
  // Black is always among the colours, as colour 0: it is the border's
  // colour, and TOV, hiding the picture under its screens, makes palette
  // entry 0 black (as the PC-98 programs' background colour is), so any
  // other colour there would turn black when the picture is shown again.
  choose_palette(picture, colour_limit, true, chosen);
  if (chosen.count <= 0) return;
  // Colour numbers: the darkest (black) first, the rest in the order chosen.
  int darkest = 0;
  for (int i = 1; i < chosen.count; ++i)
    if (brightness(chosen.colours[i]) < brightness(chosen.colours[darkest])) darkest = i;
  std::array<uint8_t, max_colours> number{};
  int next = 1;
  for (int i = 0; i < chosen.count; ++i) number[i] = static_cast<uint8_t>(i == darkest ? 0 : next++);
  for (int i = 0; i < chosen.count; ++i) {
    const palette_colour& c = chosen.colours[i];
    out.palette[number[i]] = static_cast<uint16_t>((c.g / 17) << 8 | (c.r / 17) << 4 | (c.b / 17));
  }
  out.colour_count = chosen.count;
  dither_picture(picture, chosen, number, out.colours);
}

}  // namespace tov::loader
