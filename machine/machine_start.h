// Starting and ending the machine: the standard output hook that feeds the
// console driver, the terminal and its restoration, the flush point, and the
// seams that tests use to run the logic against a machine built in memory.
#pragma once

#include <string>
#include <string_view>

namespace tov::machine {

// How the machine is built.
struct machine_options {
  bool sixteen_colours = true;  // false builds an 8-colour machine (no fourth plane)
};

// Starts the machine for a real run: creates (or inherits) the display state,
// hooks standard output into the console driver, decides terminal or stream
// mode from standard output, puts a terminal keyboard in raw mode, writes
// the start-up queries to the terminal (their answers are read at the first
// flush point), and registers the restoration of the terminal for every exit
// path. Returns 0, or 1 after printing a line on standard error when the
// display memory cannot be made. A terminal smaller than 80 x 25 is asked
// for 80 x 25; one that stays smaller than 80 x 24 makes the machine one
// that cannot show 16 colours, so the video mode set fails with its message;
// at the exit a second line says the size needed.
int start_machine(const machine_options& options = {});

// True when standard output is a terminal and the presenter draws on it.
bool terminal_mode();

// A flush point: the presenter draws what changed (terminal mode) and the
// printed bytes reach standard output (stream mode).
void flush_point();

// For tests: a fresh machine in memory. The display state is private to the
// process, nothing reaches the real terminal, keys come only from
// feed_keys, and printed bytes are collected while a capture is open.
void start_test_machine(const machine_options& options = {});

// For tests: bytes that a terminal (or a pipe) would deliver, appended to
// the keyboard's input. When they are used up, a key read ends the run as
// end of input does.
void feed_keys(std::string_view host_bytes);

// For tests: from capture_begin to capture_end, the bytes printed to
// standard output are collected (and still interpreted by the console
// driver); capture_end returns them.
void capture_begin();
std::string capture_end();

}  // namespace tov::machine
