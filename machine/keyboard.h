// The keyboard of the machine: bytes from standard input (a terminal or a
// pipe) or from a test's script, decoded into PC-98 keys (scan code and
// character code) and queued in the order typed.
#pragma once

#include <cstdint>
#include <string_view>

namespace tov::machine {

// One PC-98 key.
struct pc98_key {
  uint8_t scan;       // scan code of the physical key, 0x00..0x7F
  uint8_t character;  // character code for the shift state, 0 when none
};

// Starts reading standard input. terminal: standard input is a terminal in
// raw mode (escape sequences are told from a lone ESC by a short wait, and
// the kitty keyboard protocol is asked for where the terminal has it).
void keyboard_start(bool terminal);

// Undoes what keyboard_start asked of the terminal (pops the keyboard
// protocol). Safe to call more than once.
void keyboard_stop();

// For tests: empties the queue and takes keys only from keyboard_feed.
void keyboard_reset_for_test();

// For tests: host bytes appended to the input, decoded as a terminal's.
void keyboard_feed(std::string_view host_bytes);

// Decodes host bytes into keys (the decoder alone, for tests and fuzzing).
// Returns the number of keys written to out (at most out_size); bytes of an
// escape sequence cut at the end are decoded as the keys they are.
int decode_keys(std::string_view host_bytes, pc98_key* out, int out_size);

// Waits for the next key and removes it from the queue. At end of input the
// run ends: a line on standard error and exit code 1.
pc98_key next_key();

}  // namespace tov::machine
