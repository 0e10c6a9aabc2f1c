// The key decoder: the bytes a terminal (or a pipe) delivers, one unit at a
// time (a byte, an escape sequence, a UTF-8 character), turned into PC-98
// keys by the PC-98 key table.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/keyboard.h"

namespace tov::machine {

// Scan code of the bytes of typed text that no key of the PC-98 keyboard
// produces on its own (the two bytes of a two-byte character). No key of the
// keyboard has it.
inline constexpr uint8_t text_scan = 0x7F;

// The longest escape sequence taken; a longer one is malformed and dropped
// whole, up to its final byte.
inline constexpr int max_sequence_bytes = 128;

// Where decoded keys go: a fixed array; keys beyond its size are dropped.
struct key_sink {
  pc98_key* keys;  // the array
  int size;        // its number of elements
  int count;       // keys written so far
};

// Decodes the first unit of bytes (not empty) and appends its keys to sink:
// none for an unknown or malformed sequence, several for text that becomes
// more than one CP932 byte. Returns the number of bytes used, at least 1 when
// at_end; 0 when the bytes may be the start of a longer unit and more input
// may follow (only when !at_end). With at_end, an escape sequence cut short
// decodes as the keys it is: its ESC is the ESC key, the rest plain keys.
int decode_unit(std::string_view bytes, bool at_end, key_sink& sink);

}  // namespace tov::machine
