// The pairing of a row's cells into characters: which cells hold the two
// halves of a two-byte character.
#include "machine/pc98/character_halves.h"

#include "machine/pc98/display_state.h"
#include "machine/pc98/sjis.h"

namespace tov::machine {

// Pairs the cells of a row from the left.
void row_parts(const uint16_t* row_chars, cell_part* parts) {
  int column = 0;
  while (column < text_columns) {
    uint16_t word = row_chars[column];
    if (!is_double_byte_cell(word) || is_half_width_cell(word)) {
      parts[column++] = cell_part::single;
    } else if (column + 1 < text_columns && row_chars[column + 1] == word) {
      parts[column++] = cell_part::left;
      parts[column++] = cell_part::right;
    } else {
      parts[column++] = cell_part::lone;
    }
  }
}

}  // namespace tov::machine
