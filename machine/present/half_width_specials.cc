// The glyphs of NEC's half-width specials. Row 9 repeats the one-byte codes
// 21h to 7Eh, row 10 the codes A1h to FEh (half-width katakana, then the
// PC-98's own signs), and row 11 the block and line elements of the codes
// 80h to 9Fh; cell n of a row (1 to 94) is the n-th code of its range.
#include "machine/present/half_width_specials.h"

#include <array>
#include <cstdint>

#include "machine/system/utf8.h"

namespace tov::machine {

namespace {

// The PC-98's one-byte signs outside ASCII and katakana, by code: 80h to
// 9Fh (blocks from the bottom and the left, lines, arcs) and E0h to FEh
// (double lines, triangles, card suits, circles, diagonals, 円年月日時分秒).
// The seven kanji exist in Unicode only two columns wide, so a "?" stands
// for them in their one cell; empty: a blank in the PC-98's font too.
constexpr std::array<const char*, 32> signs_80 = {
    "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█", "▏", "▎", "▍", "▌", "▋", "▊", "▉", "┼",
    "┴", "┬", "┤", "├", "▔", "─", "│", "▕", "┌", "┐", "└", "┘", "╭", "╮", "╰", "╯",
};
constexpr std::array<const char*, 31> signs_e0 = {
    "═", "╞", "╪", "╡", "◢", "◣", "◥", "◤", "♠", "♥", "♦", "♣", "●", "○", "╱", "╲",
    "╳", "?", "?", "?", "?", "?", "?", "?", "",  "",  "",  "",  "\\", "", "",
};

// The half-width katakana A1h to DFh (U+FF61 to U+FF9F) as UTF-8, three
// bytes and the NUL.
void katakana(unsigned code, char* out) { out[utf8_encode(0xFF61 + (code - 0xA1), out)] = '\0'; }

// The glyphs of all 3 x 94 cells, built once.
struct glyph_table {
  char text[3][94][4];
  const char* glyph[3][94];

  glyph_table() : text{}, glyph{} {
    for (unsigned n = 1; n <= 94; ++n) {
      const unsigned i = n - 1;
      // Row 9: ASCII 21h to 7Eh, as the one-byte codes show them.
      text[0][i][0] = static_cast<char>(0x20 + n);
      glyph[0][i] = text[0][i];
      // Row 10: katakana A1h to DFh, then the signs E0h to FEh.
      const unsigned code = 0xA0 + n;
      if (code <= 0xDF) {
        katakana(code, text[1][i]);
        glyph[1][i] = text[1][i];
      } else if (*signs_e0[code - 0xE0]) {
        glyph[1][i] = signs_e0[code - 0xE0];
      }
      // Row 11: the signs 80h to 9Fh; the rest of the row is blank.
      if (n <= signs_80.size()) glyph[2][i] = signs_80[i];
    }
  }
};

const glyph_table table;

}  // namespace

const char* half_width_special_glyph(uint16_t word) {
  const unsigned row = word & 0xFF;
  const unsigned cell = word >> 8;
  if (row < 0x09 || row > 0x0B || cell < 0x21 || cell > 0x7E) return nullptr;
  return table.glyph[row - 0x09][cell - 0x21];
}

}  // namespace tov::machine
