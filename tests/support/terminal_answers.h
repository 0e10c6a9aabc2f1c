// Test helper: what real terminals answer to a program's queries, as
// recorded, for the pretend terminals of the tests and the benchmarks: each
// query the terminal knows is answered, in the order asked, when the device
// attributes query ends a round of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tov::testing {

// One query a terminal answers (the bytes it starts with) and its answer.
struct terminal_answer {
  std::string query;
  std::string reply;
};

// The device attributes query (ESC [ c): it ends a round, and every
// terminal answers it.
extern const std::string attributes_query;

// What kitty 0.26 answers, as recorded: the graphics query, the version,
// the keyboard protocol, the cell and text area sizes, the device
// attributes.
extern const std::vector<terminal_answer> kitty_answers;

// What tmux 3.3a answers: its version and its device attributes.
extern const std::vector<terminal_answer> tmux_answers;

// What xterm 379 as a VT340 answers: its version and its device attributes
// (with sixel).
extern const std::vector<terminal_answer> xterm_vt340_answers;

// The answers to the round of queries in output[from, to), which the
// device attributes query ends: the reply of each known query asked in it,
// in the order asked.
std::string answers_to(const std::vector<terminal_answer>& known, const std::string& output, std::size_t from,
                       std::size_t to);

}  // namespace tov::testing
