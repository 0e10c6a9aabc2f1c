// One row of text memory as UTF-8, each character once.
#include "machine/present/row_text.h"

#include "machine/pc98/display_state.h"
#include "machine/pc98/character_halves.h"
#include "machine/present/cell_glyphs.h"

namespace tov::machine {

// Sorts the row's cells into parts first, then walks the columns appending UTF-8, so a two-column
// character adds one glyph and string length does not equal column count.
std::string row_text(int row) {
  if (row < 0 || row >= text_lines) return std::string(text_columns, ' ');
  const uint16_t* chars = &display().text_chars[row * text_columns];
  cell_part parts[text_columns];
  row_parts(chars, parts);
  std::string text;
  for (int column = 0; column < text_columns; ++column) {
    char glyph[8];
    switch (parts[column]) {
      case cell_part::single:
      case cell_part::left: text += cell_glyph(chars[column], glyph) ? glyph : " "; break;
      // The left half already appended the whole character; adding anything here would widen the
      // row by a column.
      case cell_part::right: break;
      case cell_part::lone: text += ' '; break;
    }
  }
  return text;
}

}  // namespace tov::machine
