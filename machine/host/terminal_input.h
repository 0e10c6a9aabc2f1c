// Reading the keyboard on the host: bytes from standard input (a terminal, a
// pipe or a file) or from a test's script, decoded into PC-98 keys that fill
// the machine's key queue whenever a key read finds it empty.
#pragma once

#include <cstddef>
#include <string_view>

namespace tov::machine {

// Starts reading standard input and makes it the key queue's source.
// terminal: standard input is a terminal in raw mode (escape sequences are
// told from a lone ESC by a short wait, and the kitty keyboard protocol is
// asked for where the terminal has it).
void keyboard_start(bool terminal);

// Undoes what keyboard_start asked of the terminal (pops the keyboard
// protocol). Safe to call more than once, and on a signal's path.
void keyboard_stop();

// For tests: empties the queue and takes keys only from keyboard_feed.
void keyboard_reset_for_test();

// For tests: host bytes appended to the input, decoded as a terminal's.
void keyboard_feed(std::string_view host_bytes);

// Bytes read from standard input and not yet decoded into keys.
std::size_t keyboard_read_ahead();

}  // namespace tov::machine
