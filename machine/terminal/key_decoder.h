// The key decoder: the bytes a terminal (or a pipe) delivers, one unit at a
// time (a byte, an escape sequence, a UTF-8 character), turned into PC-98
// keys by the PC-98 key table.
#pragma once

#include <string>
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

// For bytes that decode_unit left unfinished (it returned 0): true when they
// start an escape sequence, whose rest is waited for only briefly (a lone
// ESC is the ESC key); false for a typed character cut between its bytes,
// whose rest is waited for however long it takes.
bool unfinished_is_sequence(std::string_view bytes);

// Bounds bytes that decode_unit left unfinished: an escape sequence that
// has grown past max_sequence_bytes without ending loses the parameter
// bytes past the limit (it is dropped whole when it ends, so its keys are
// the same), and what is held of it stays at max_sequence_bytes.
void bound_unfinished(std::string& bytes);

// Decodes host bytes into keys (the decoder alone, for tests and fuzzing).
// Returns the number of keys written to out (at most out_size); bytes of an
// escape sequence cut at the end are decoded as the keys they are.
int decode_keys(std::string_view host_bytes, pc98_key* out, int out_size);

}  // namespace tov::machine
