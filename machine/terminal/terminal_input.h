// Reading the keyboard on the host: bytes from standard input (a terminal, a
// pipe or a file) or from a test's script, decoded into PC-98 keys that fill
// the machine's key queue whenever a key read finds it empty.
#pragma once

#include <cstddef>
#include <string_view>

#include "machine/terminal/terminal_replies.h"

namespace tov::machine {

// What the start-up queries ask besides the version, the keyboard
// protocol, the cell and text area sizes and the device attributes
// (terminal_replies.h).
struct terminal_queries_wanted {
  bool graphics_query = false;  // the kitty graphics query, in a second round where the
                                // first shows it is not tmux
  bool size_request = false;    // the request for 80 x 25 cells
};

// Starts reading standard input and makes it the key queue's source.
// terminal: standard input is a terminal in raw mode (escape sequences are
// told from a lone ESC by a short wait, and the kitty keyboard protocol is
// asked for where the terminal has it). The first start on a terminal writes
// the start-up queries; their answers are read by keyboard_take_answers.
void keyboard_start(bool terminal, const terminal_queries_wanted& wanted = {});

// The terminal's answers to the start-up queries as far as they are in.
// wait: when they are not all in, waits for them, once, at most a bounded
// time from when they were written. Answers are taken out of the input,
// typed keys left in it, and until all are in, every key read first takes
// out those that arrive; the keyboard protocol is pushed once they are in,
// where the terminal has it. All unset without a terminal.
const terminal_replies& keyboard_take_answers(bool wait);

// Before the run ends: waits for the answers to queries still open (every
// round's device attributes reply), at most a bounded time from when the
// last round went out, so that no answer reaches the shell after the run.
void keyboard_finish_answers();

// Undoes what keyboard_start asked of the terminal (pops the keyboard
// protocol). Safe to call more than once, and on a signal's path.
void keyboard_stop();

// A machine in memory: empties the queue and takes keys only from
// keyboard_feed.
void keyboard_use_fed_bytes();

// Host bytes appended to the input of a machine in memory, decoded as a
// terminal's.
void keyboard_feed(std::string_view host_bytes);

// Bytes read from standard input and not yet decoded into keys.
std::size_t keyboard_read_ahead();

}  // namespace tov::machine
