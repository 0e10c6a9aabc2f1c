// The Shift-JIS facts of the PC-98: which bytes start and end a two-byte
// character, which codes take one cell (NEC's half-width specials), and the
// arithmetic between Shift-JIS codes and the JIS words of text memory.
#pragma once

#include <cstdint>

namespace tov::machine {

// True for a byte that starts a two-byte Shift-JIS character (81h-9Fh,
// E0h-FCh): the byte after it is the second half of the same character, even
// when it looks like "\" or a letter.
constexpr bool is_sjis_lead(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// True for a byte that can follow a lead byte (40h-7Eh, 80h-FCh).
constexpr bool is_sjis_trail(uint8_t byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// True for one of NEC's half-width specials, Shift-JIS 8540h to 869Eh: a
// two-byte code that takes one cell on the screen.
constexpr bool is_half_width_special(uint16_t sjis) { return sjis >= 0x8540 && sjis <= 0x869E; }

// The text memory word of a two-byte Shift-JIS code (lead byte high): its
// JIS code with j1 - 20h in the low byte and j2 in the high byte. Two JIS
// rows share one lead byte; the trail byte says which (9Fh and above: the
// even row).
constexpr uint16_t sjis_to_cell(uint16_t sjis) {
  const int s1 = sjis >> 8;
  const int s2 = sjis & 0xFF;
  int j1 = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) * 2;
  int j2 = 0;
  if (s2 >= 0x9F) {
    j2 = s2 - 0x7E;
  } else {
    j1 -= 1;
    j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
  }
  return static_cast<uint16_t>(((j1 - 0x20) & 0xFF) | (j2 & 0xFF) << 8);
}

// The Shift-JIS code (lead byte high) of a text memory word that holds a
// two-byte character (high byte nonzero). Inverse of sjis_to_cell.
constexpr uint16_t cell_to_sjis(uint16_t cell) {
  const int j1 = (cell & 0xFF) + 0x20;
  const int j2 = cell >> 8;
  const int s1 = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
  int s2 = 0;
  if (j1 & 1) s2 = j2 + (j2 <= 0x5F ? 0x1F : 0x20);
  else s2 = j2 + 0x7E;
  return static_cast<uint16_t>((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

// True when a text memory word holds a two-byte character (its high byte,
// j2, is nonzero); a one-byte character is the word 00nn.
constexpr bool is_double_byte_cell(uint16_t cell) { return (cell >> 8) != 0; }

// True when a text memory word holds a two-byte character that takes one
// cell (NEC's half-width specials: JIS rows 09h to 0Bh).
constexpr bool is_half_width_cell(uint16_t cell) {
  return is_double_byte_cell(cell) && (cell & 0xFF) >= 0x09 && (cell & 0xFF) <= 0x0B;
}

static_assert(cell_to_sjis(sjis_to_cell(0x889F)) == 0x889F);
static_assert(cell_to_sjis(sjis_to_cell(0x8540)) == 0x8540);

}  // namespace tov::machine
