// CP932 and UTF-8: the conversions at the host's edges (screen, typed text,
// file names), and the Shift-JIS codes as the PC-98's text memory holds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tov::machine {

// CP932 bytes to UTF-8. Bytes that do not form a CP932 character become
// U+FFFD. Never fails.
std::string cp932_to_utf8(std::string_view cp932);

// UTF-8 to CP932. Returns false (and leaves out unspecified) when some
// character has no CP932 form or the text is not valid UTF-8.
bool utf8_to_cp932(std::string_view utf8, std::string* out);

// True for a byte that starts a two-byte Shift-JIS character (81h-9Fh,
// E0h-FCh).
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
// JIS code with j1 - 20h in the low byte and j2 in the high byte.
uint16_t sjis_to_cell(uint16_t sjis);

// The Shift-JIS code (lead byte high) of a text memory word that holds a
// two-byte character (high byte nonzero). Inverse of sjis_to_cell.
uint16_t cell_to_sjis(uint16_t cell);

// True when a text memory word holds a two-byte character (its high byte,
// j2, is nonzero); a one-byte character is the word 00nn.
constexpr bool is_double_byte_cell(uint16_t cell) { return (cell >> 8) != 0; }

// True when a text memory word holds a two-byte character that takes one
// cell (NEC's half-width specials: JIS rows 09h to 0Bh).
constexpr bool is_half_width_cell(uint16_t cell) {
  return is_double_byte_cell(cell) && (cell & 0xFF) >= 0x09 && (cell & 0xFF) <= 0x0B;
}

}  // namespace tov::machine
