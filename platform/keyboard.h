// Keyboard input: the PC-98 keyboard BIOS read, DOS character input without
// echo, and the rewind of standard input.
#pragma once

#include <cstdint>

namespace tov {

// Key codes of read_key's mapped form.
inline constexpr int16_t KEY_UP = 128;
inline constexpr int16_t KEY_LEFT = 129;
inline constexpr int16_t KEY_RIGHT = 130;
inline constexpr int16_t KEY_DOWN = 131;
inline constexpr int16_t KEY_INS = 132;
inline constexpr int16_t KEY_DEL = 133;
inline constexpr int16_t KEY_BS = 134;
inline constexpr int16_t KEY_HELP = 135;

// Waits for one key. mapped 0: returns its scan code. Otherwise returns the
// key code above for the eight special keys and the character code for every
// other key. 0..255.
int16_t read_key(int16_t mapped);

// read_key's mapped form for a text field. *text is set when the value is a
// byte of typed text that no key types on its own (either byte of a
// two-byte character, 81h-9Fh included), which is never a key code; it is
// cleared for the key codes and the characters of the keys.
int16_t read_typed_key(bool* text);

// Waits for one character from standard input without echo; returns it, 0..255.
int16_t read_no_echo();

// Rewinds the standard-input stream: empties its buffer, clears its
// indicators and seeks handle 0 to its start.
void rewind_input();

}  // namespace tov
