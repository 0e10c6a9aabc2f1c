// What the text layer puts in a cell, as the presenter and the picture
// methods both need it: the glyph of a character word in UTF-8, how wide a
// glyph surely is, and whether the presenter draws over the picture there.
#pragma once

#include <cstdint>

#include "machine/pc98/character_halves.h"

namespace tov::machine {

// The UTF-8 glyph of a character word into glyph (8 bytes, NUL-terminated);
// false for a control, a space or code 0, which show as blanks.
bool cell_glyph(uint16_t word, char* glyph);

// The glyph text shows in the cell at index i of the display state, part
// being the cell's part of its row: true with the glyph in glyph (8 bytes;
// empty for the right half of a two-byte character), false, glyph left as
// it is, where none shows (the text display off, the cell not shown, a
// blank or a lone half).
bool shown_glyph(int i, cell_part part, char* glyph);

// True when text shows the cell at index i reversed (the text display on,
// the cell shown, its reverse bit set).
bool shown_reversed(int i);

// True for a code point that every terminal draws two columns wide (East
// Asian wide and full-width ranges). Others, like arrows or Greek letters,
// are drawn one or two columns wide depending on the terminal.
bool surely_wide(uint32_t cp);

// True when the presenter draws something in the cell at index i of the
// display state (a glyph, or a reversed cell) instead of leaving the picture
// under it; part is the cell's part of its row.
bool text_covers_cell(int i, cell_part part);

}  // namespace tov::machine
