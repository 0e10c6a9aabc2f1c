// NEC's half-width specials (Shift-JIS 8540h to 869Eh, JIS rows 9 to 11):
// two-byte codes that the PC-98 draws in one cell with the glyphs of its
// one-byte character set. CP932 has none of them, so they are drawn from a
// table of their own.
#pragma once

#include <cstdint>

namespace tov::machine {

// The UTF-8 glyph of a half-width special's text memory word (its JIS row
// 09h to 0Bh in the low byte), one column wide; nullptr where the PC-98
// shows a blank there.
const char* half_width_special_glyph(uint16_t word);

}  // namespace tov::machine
