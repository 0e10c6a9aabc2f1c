// Starting and ending the machine: the standard output hook that feeds the
// console driver, the terminal and its restoration, the flush point, and the
// machine built in memory that runs the logic without a terminal.
#pragma once

#include <string_view>

namespace tov::machine {

// How the machine is built.
struct machine_options {
  bool sixteen_colours = true;  // false builds an 8-colour machine (no fourth plane)
};

// Starts the machine for a real run: creates (or inherits) the display state,
// hooks standard output into the console driver, decides terminal or stream
// mode from standard output, handles the signals (the run's temporary
// files are removed on each ending signal, in every mode), and registers
// the restoration of the terminal for every exit path. The terminal itself
// is taken when the run first needs the screen (screen_needed, a flush
// point): a keyboard on a terminal put in raw mode, the start-up queries
// written (their answers are read at the first flush point). A run that
// ends before that only printed: in terminal mode its lines are printed at
// the end where the shell's cursor is, with no query sent and nothing
// cleared. Returns 0, or 1 after printing a line on standard error when the
// display memory cannot be made. A terminal smaller than 80 x 25 is asked
// for 80 x 25; one that stays smaller than 80 x 24 makes the machine one
// that cannot show 16 colours, so the video mode set fails with its message;
// at the exit a second line says the size needed.
int start_machine(const machine_options& options = {});

// True when standard output is a terminal and the presenter draws on it.
bool terminal_mode();

// The run touches the display (the CRT BIOS, the console services, the
// display's ports and memory): the terminal is taken now, if it was not.
void screen_needed();

// A flush point: the terminal taken if it was not, the presenter draws what
// changed (terminal mode) and the printed bytes reach standard output
// (stream mode).
void flush_point();

// A machine built in memory, for programs that run the logic without a
// terminal (the tests, benchmarks and fuzz targets): the display state is
// private to the process, nothing reaches the real terminal, keys come only
// from what is put into the keyboard's input (keyboard_feed), and every
// printed byte is interpreted by the console driver and then handed to
// printed. Standard output is unbuffered, so a print has reached printed
// when it returns. May be called again for a fresh machine.
void start_machine_in_memory(const machine_options& options, void (*printed)(std::string_view bytes));

}  // namespace tov::machine
