// The shown graphics page as pixels for the picture methods: the planes read
// through the palette, converted once per change of the graphics layer into
// colour numbers, the palette (4 bits a channel scaled to 8) and the
// picture's own area, or the full-colour picture that a loader left with
// the planes; the nearest-pixel scaling that sends it at the terminal's
// cell size in exactly its own colours.
#pragma once

#include <cstdint>
#include <vector>

namespace tov::machine {

inline constexpr int picture_width = 640;
inline constexpr int picture_height = 400;

// The picture's pixels under one text cell of the 80 x 25 screen.
inline constexpr int picture_cell_width = 8;
inline constexpr int picture_cell_height = 16;

// The graphics layer as the terminal should show it.
struct shown_picture {
  bool visible;     // graphics display on and something other than black in it
  uint32_t serial;  // changes whenever the pixels change; 0 before any picture
  const uint8_t* colours;  // picture_width x picture_height pixels, colour numbers 0..15
  const uint32_t* palette; // 16 colours as 0xRRGGBB, by colour number
  // The same picture in full colour (picture_width x picture_height pixels
  // of red, green, blue), where the loader left it with the planes shown;
  // else null, and the methods show the colour numbers.
  const uint8_t* rgb;
  // The picture's own area: the smallest rectangle, x0 <= x < x1 and
  // y0 <= y < y1, that holds every pixel other than black (of the
  // full-colour picture, where there is one).
  int x0, y0, x1, y1;
};

// Brings the picture up to date with the display state. The pixels are
// converted again only when the graphics generation moved.
const shown_picture& current_picture();

// Forgets the converted picture, so the next call converts anew (tests that
// rebuild the machine).
void forget_picture();

// The mean colour (0xRRGGBB) of the picture's pixels under the text cell at
// column, row of the 80 x 25 screen (in full colour, where there is one).
uint32_t picture_cell_mean(int column, int row);

// Nearest-pixel scaling of the picture to span pixels: the picture's
// column (span = 80 cells' width) or row (span = 25 cells' height) under
// the centre of pixel at of the scaled picture. Every scaled pixel is one of
// the picture's own, so the colours stay exactly its colours.
constexpr int scaled_source(int at, int span, int size) {
  return static_cast<int>((2LL * at + 1) * size / (2LL * span));
}

// The first scaled pixel whose source is at or past source (the inverse of
// scaled_source, for the edges of an area).
constexpr int scaled_edge(int source, int span, int size) {
  return static_cast<int>((2LL * span * source + size - 1) / size / 2);
}

// The area x0 <= x < x0 + width, y0 <= y < y0 + height of the picture
// scaled by nearest pixel to 80 x 25 cells of cell_width x cell_height
// pixels, into colours as colour numbers, row by row.
void scaled_area(const shown_picture& picture, int cell_width, int cell_height, int x0, int y0,
                 int width, int height, std::vector<uint8_t>* colours);

// The same area of the full-colour picture (picture.rgb), into rgb as red,
// green, blue bytes, row by row.
void scaled_rgb_area(const shown_picture& picture, int cell_width, int cell_height, int x0, int y0,
                     int width, int height, std::vector<uint8_t>* rgb);

}  // namespace tov::machine
