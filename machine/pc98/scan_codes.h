// Scan codes of the PC-98 keyboard that the system and the machine name:
// the keys with no character of their own (cursor keys, INS, DEL, HELP,
// ROLL UP and DOWN, the function keys), the keypad, and the letter keys
// that commands use. The rest of the main keyboard lives in the key
// decoder's table, row by row.
#pragma once

#include <cstdint>

namespace tov::machine::scan {

inline constexpr uint8_t esc = 0x00;
inline constexpr uint8_t bs = 0x0E;
inline constexpr uint8_t tab = 0x0F;
inline constexpr uint8_t q = 0x10;
inline constexpr uint8_t e = 0x12;
inline constexpr uint8_t u = 0x16;
inline constexpr uint8_t ret = 0x1C;  // RETURN
inline constexpr uint8_t h = 0x22;
inline constexpr uint8_t b = 0x2D;
inline constexpr uint8_t n = 0x2E;
inline constexpr uint8_t roll_up = 0x36;
inline constexpr uint8_t roll_down = 0x37;
inline constexpr uint8_t ins = 0x38;
inline constexpr uint8_t del = 0x39;
inline constexpr uint8_t up = 0x3A;
inline constexpr uint8_t left = 0x3B;
inline constexpr uint8_t right = 0x3C;
inline constexpr uint8_t down = 0x3D;
inline constexpr uint8_t home = 0x3E;
inline constexpr uint8_t help = 0x3F;

// The keypad.
inline constexpr uint8_t pad_minus = 0x40;
inline constexpr uint8_t pad_slash = 0x41;
inline constexpr uint8_t pad_7 = 0x42;
inline constexpr uint8_t pad_8 = 0x43;
inline constexpr uint8_t pad_9 = 0x44;
inline constexpr uint8_t pad_star = 0x45;
inline constexpr uint8_t pad_4 = 0x46;
inline constexpr uint8_t pad_5 = 0x47;
inline constexpr uint8_t pad_6 = 0x48;
inline constexpr uint8_t pad_plus = 0x49;
inline constexpr uint8_t pad_1 = 0x4A;
inline constexpr uint8_t pad_2 = 0x4B;
inline constexpr uint8_t pad_3 = 0x4C;
inline constexpr uint8_t pad_equal = 0x4D;
inline constexpr uint8_t pad_0 = 0x4E;
inline constexpr uint8_t pad_comma = 0x4F;
inline constexpr uint8_t pad_dot = 0x50;

// The function keys f2 to f10 (f1 is taken as HELP).
inline constexpr uint8_t f2 = 0x63;
inline constexpr uint8_t f3 = 0x64;
inline constexpr uint8_t f4 = 0x65;
inline constexpr uint8_t f5 = 0x66;
inline constexpr uint8_t f6 = 0x67;
inline constexpr uint8_t f7 = 0x68;
inline constexpr uint8_t f8 = 0x69;
inline constexpr uint8_t f9 = 0x6A;
inline constexpr uint8_t f10 = 0x6B;

// The bytes of typed text that no key of the keyboard produces on its own
// (the two bytes of a two-byte character). No key has this code.
inline constexpr uint8_t text = 0x7F;

}  // namespace tov::machine::scan
