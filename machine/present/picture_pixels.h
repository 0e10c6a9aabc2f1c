// The shown graphics page as pixels for the picture methods: the planes read
// through the palette into RGBA (4 bits a channel scaled to 8), converted
// once per change of the graphics layer, and the chafa canvas that turns them
// into terminal output for the 80 x 25 cells.
#pragma once

#include <chafa.h>

#include <cstdint>
#include <string>

namespace tov::machine {

inline constexpr int picture_width = 640;
inline constexpr int picture_height = 400;

// The graphics layer as the terminal should show it.
struct shown_picture {
  bool visible;     // graphics display on and something other than black in it
  uint32_t serial;  // changes whenever the pixels change; 0 before any picture
  const uint8_t* rgba;  // picture_width x picture_height pixels, 4 bytes each
};

// Brings the picture up to date with the display state. The pixels are
// converted again only when the graphics generation moved.
const shown_picture& current_picture();

// Forgets the converted picture, so the next call converts anew (tests that
// rebuild the machine).
void forget_picture();

// A canvas of 80 x 25 cells of cell_width x cell_height pixels, in true
// colour, for a pixel mode, with the current picture drawn on it. The caller
// unreferences it.
ChafaCanvas* picture_canvas(ChafaPixelMode mode, int cell_width, int cell_height);

// The terminal output of the current picture in a pixel mode (sixel or
// kitty), for cells of cell_width x cell_height pixels.
std::string picture_print(ChafaPixelMode mode, int cell_width, int cell_height);

// The terminal sequences chafa prints with: its full set, with the kitty
// image's start carrying the image id, placement id, z = -1, no cursor
// movement and no answers.
ChafaTermInfo* picture_term_info();

// The kitty image and placement ids of the graphics layer.
inline constexpr uint32_t kitty_image_id = 9801;
inline constexpr uint32_t kitty_placement_id = 1;

}  // namespace tov::machine
