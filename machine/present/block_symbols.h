// A picture cell of 8 x 16 pixels as one block element in two true colours:
// of the block elements every terminal font has (space, halves, quadrants,
// eighths), the glyph and colours whose drawing is nearest the pixels; and
// every cell of the shown picture so.
#pragma once

#include <cstdint>

#include "machine/present/picture_layer.h"
#include "machine/present/picture_pixels.h"

namespace tov::machine {

// A block cell is the picture under one text cell.
inline constexpr int block_cell_width = picture_cell_width;
inline constexpr int block_cell_height = picture_cell_height;

// Fills cell with the look of the 8 x 16 colour numbers at colours (a row
// every stride bytes) shown through palette (16 colours as 0xRRGGBB): the
// glyph and its two colours (true colour) of least squared error over the
// pixels' channels, each colour the rounded mean of the pixels its side
// covers. A cell whose two colours come out equal is a space.
void encode_block_cell(const uint8_t* colours, int stride, const uint32_t* palette,
                       picture_cell* cell);

// The same for 8 x 16 pixels of red, green, blue bytes at rgb (a row every
// stride bytes).
void encode_block_rgb_cell(const uint8_t* rgb, int stride, picture_cell* cell);

// Fills cell with the look of the picture under the text cell at column,
// row of the 80 x 25 screen, in full colour where it has them.
void encode_block_picture_cell(const shown_picture& picture, int column, int row, picture_cell* cell);

// Fills cells (text_cells of them, row after row) with the look of every
// cell of the picture, in full colour where it has them.
void encode_block_picture(const shown_picture& picture, picture_cell* cells);

}  // namespace tov::machine
