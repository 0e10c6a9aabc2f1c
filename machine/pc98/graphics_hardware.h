// What the graphics hardware shows: the colour of a pixel of the shown page
// and the level a colour number takes through the palette in use. For the
// presenter, which draws the graphics layer from these.
#pragma once

#include <cstdint>

namespace tov::machine {

// The colour number (0..15) of the pixel at x (0..639), y (0..399) of the
// shown page: blue plane bit 0, red bit 1, green bit 2, fourth plane bit 3
// (always 0 on an 8-colour machine or in the 8-colour mode).
int pixel_colour(int x, int y);

// The levels that a colour number shows as, through the analog palette
// (16-colour mode) or the digital one (8-colour mode): green in bits 8..11,
// red in bits 4..7, blue in bits 0..3, 4 bits each (a digital colour's
// channels are 0 or 15).
uint16_t colour_levels(int colour_number);

}  // namespace tov::machine
