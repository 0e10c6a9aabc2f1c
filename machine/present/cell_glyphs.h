// What the text layer puts in a cell, as the presenter and the picture
// methods both need it: the glyph of a character word in UTF-8, and whether
// the presenter draws over the picture there.
#pragma once

#include <cstdint>

#include "machine/pc98/character_halves.h"

namespace tov::machine {

// The UTF-8 glyph of a character word into glyph (8 bytes, NUL-terminated);
// false for a control, a space or code 0, which show as blanks.
bool cell_glyph(uint16_t word, char* glyph);

// True when the presenter draws something in the cell at index i of the
// display state (a glyph, or a reversed cell) instead of leaving the picture
// under it; part is the cell's part of its row.
bool text_covers_cell(int i, cell_part part);

}  // namespace tov::machine
