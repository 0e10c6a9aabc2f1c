// Text memory's cells read as characters: which cells form the two halves
// of a two-byte character.
#pragma once

#include <cstdint>

namespace tov::machine {

// What one cell holds within its row.
enum class cell_part : uint8_t {
  single,  // a one-cell character (one-byte code, or a half-width special)
  left,    // first cell of a two-byte character
  right,   // second cell of a two-byte character
  lone,    // half of a two-byte character whose other half was overwritten
};

// Splits a row of 80 character words into its characters, from the left: a
// two-byte word (not a half-width special) followed by the same word is one
// character in two cells.
void row_parts(const uint16_t* row_chars, cell_part* parts);

}  // namespace tov::machine
