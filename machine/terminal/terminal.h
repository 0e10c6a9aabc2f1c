// The real terminal: raw mode, its restoration on every exit path, the
// signals that stop, continue, resize or end the run, and handing the
// terminal to a child program and taking it back.
#pragma once

#include <string_view>

namespace tov::machine {

// Prepares the run's use of the terminal, in every mode: saves the
// settings of the terminal on standard input (else on standard output) and
// installs the signal handlers: the ending signals (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE) remove the run's temporary files whatever the standard
// streams are, and give a terminal that was taken back; the faults, the
// stop, the continue and the resize. Writes nothing and changes no setting
// of the terminal: a run that only prints never takes it.
// input_terminal: standard input is a terminal; output_terminal: standard
// output is a terminal that the presenter draws on.
void terminal_start(bool input_terminal, bool output_terminal);

// Takes the terminal for the run: raw mode (no echo, no line editing, bytes
// as typed; signals from the keyboard stay) where standard input is a
// terminal. Every way out gives it back (terminal_restore, the signals).
void terminal_take();

// The size of the terminal on standard output in cells; false when it
// cannot be told.
bool terminal_size(int* columns, int* rows);

// Asks the terminal on standard output for 80 x 25 cells (the window-size
// request, which xterm-like terminals honour) and waits briefly for it to
// take them. For a terminal whose answers cannot be read (standard input is
// not the terminal); elsewhere the request goes with the start-up queries,
// whose answer tells when it was done.
void terminal_ask_for_size();

// True when the descriptor is a terminal.
bool is_terminal(int fd);

// The size of the terminal's cells in pixels, where the terminal reports
// its size in pixels; false when it does not.
bool terminal_cell_pixels(int* width, int* height);

// What signals asked for since the last call.
struct terminal_events {
  bool continued;  // stopped and continued: what the terminal shows is unknown
  bool resized;    // the size may have changed: read it again
};

// Takes what signals asked for since the last call, for the flush point
// (raw mode and the keyboard protocol are back after a continue).
terminal_events terminal_take_signals();

// Writes bytes to standard output whole (short writes and EINTR looped).
void terminal_write(std::string_view bytes);

// Gives the terminal to a child program: the screen drawn up to now (the
// flush hook), cooked mode, cursor shown. No effect in stream mode or in a
// test machine.
void terminal_suspend();

// Takes the terminal back after a child program: raw mode again. True when
// the terminal had been given to the child, whose drawing the presenter must
// then allow for.
bool terminal_resume();

// The room for the bytes of terminal_set_picture_removal.
inline constexpr int picture_removal_bytes = 4096;

// Bytes that take the picture off the terminal (the kitty image deleted,
// the cells a picture covers erased), written when a signal ends the run
// or stops it (the last frame is then not drawn); empty: none. At most
// picture_removal_bytes; longer ones are not kept (none is written).
void terminal_set_picture_removal(std::string_view bytes);

// What the line naming the file in hand left on the terminal, as the
// presenter notes it: the terminal's title pushed (CSI 22 ; 0 t) and set,
// and text in the first row below the 80 x 25 screen. Every way out (the
// end, a fatal signal, a stop) pops the title and erases the row; after a
// stop the title is no longer pushed, and the presenter pushes it again.
void terminal_note_own_line(bool title_pushed, bool row_written);
bool terminal_title_pushed();

// Restores the terminal as it was found (cooked mode, echo, cursor shown,
// colours reset, keyboard protocol popped, the title popped and the row
// below the screen erased). Safe to call more than once and
// from a signal handler's path.
void terminal_restore();

}  // namespace tov::machine
