// The key decoder: the bytes a terminal (or a pipe) delivers, one unit at a
// time (a byte, an escape sequence, a UTF-8 character), turned into PC-98
// keys by the PC-98 key table.
#pragma once

#include <string_view>

#include "machine/pc98/key_queue.h"

namespace tov::machine {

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

// Decodes host bytes into keys (the decoder alone, for tests and fuzzing).
// Returns the number of keys written to out (at most out_size); bytes of an
// escape sequence cut at the end are decoded as the keys they are.
int decode_keys(std::string_view host_bytes, pc98_key* out, int out_size);

}  // namespace tov::machine
