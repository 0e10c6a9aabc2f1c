// The machine's start and end: standard output hooked into the console
// driver, terminal or stream mode, the terminal taken when the run first
// needs the screen (a run that only prints never takes it), the flush
// point, the final draw and the terminal's restoration at exit, and the
// machine built in memory.
#include "machine/machine_start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/dos/console_driver.h"
#include "machine/dos/name_aliases.h"
#include "machine/dos/trash.h"
#include "machine/display_sharing.h"
#include "machine/file_in_hand.h"
#include "machine/printed_lines.h"
#include "machine/system/fault_injection.h"
#include "machine/system/write_whole.h"
#include "machine/system/file_calls.h"
#include "machine/terminal/flush_before_wait.h"
#include "machine/terminal/terminal.h"
#include "machine/terminal/terminal_input.h"
#include "machine/pc98/display_state.h"
#include "machine/present/method_detection.h"
#include "machine/present/picture_layer.h"
#include "machine/present/presenter.h"
#include "machine/present/row_text.h"

namespace tov::machine {

namespace {

// Where printed bytes go besides the console driver.
enum class output_mode : uint8_t {
  none,      // machine not started
  stream,    // standard output is not a terminal: the bytes go out unchanged
  terminal,  // the presenter draws the machine on the terminal
  memory,    // a machine in memory: bytes go to its sink, nothing is drawn
  guest,     // a program started by the machine, on its parent's display and
             // terminal: bytes reach the shared text memory only; the parent
             // draws them when it takes the terminal back
};

// The host's side of the machine.
struct host_values {
  output_mode mode;
  std::FILE* out_hook;        // the stream that stdout now is
  std::FILE* error_hook;      // stderr while it is held back (terminal mode)
  bool input_terminal;        // standard input is a terminal
  bool taken;                 // the run took the terminal (raw mode, queries, the presenter)
  bool too_small;             // the terminal cannot hold the screen
  bool ended;                 // end_machine ran
  bool method_chosen;         // the picture method was chosen at a flush point
  bool answers_taken;         // the terminal's answers are all in and used
  bool picture_shown;         // a frame has shown a picture
  int columns, rows;          // terminal size found at start
};

host_values host = {output_mode::none, nullptr, nullptr, false, false, false, false,
                    false, false, false, 0, 0};
void (*memory_sink)(std::string_view) = nullptr;  // where a machine in memory's bytes go
std::string held_errors;     // standard error held back while the presenter draws

// What was printed in terminal mode before the run took the terminal: at an
// end before that, these lines are all the run shows, printed where the
// shell's cursor is; once the terminal is taken the screen shows them.
std::string printed_before;

// Printed bytes kept that way at most: a run that prints more is drawing a
// screen, and takes the terminal.
constexpr size_t printed_before_limit = 1 << 16;

void take_terminal();

// Every byte printed to standard output: to the console driver, and on to
// standard output in stream mode, or to the sink of a machine in memory.
ssize_t hooked_write(void*, const char* bytes, size_t size) {
  console_write(std::string_view(bytes, size));
  switch (host.mode) {
    case output_mode::stream:
    case output_mode::none: write_whole(1, std::string_view(bytes, size)); break;
    case output_mode::memory: memory_sink(std::string_view(bytes, size)); break;
    case output_mode::terminal:
      if (host.taken) break;
      printed_before.append(bytes, size);
      if (printed_before.size() > printed_before_limit) take_terminal();
      break;
    case output_mode::guest: break;
  }
  return static_cast<ssize_t>(size);
}

// Standard error while the presenter owns the screen: kept until the
// terminal is restored, so that no message lands in the middle of a screen.
ssize_t held_error_write(void*, const char* bytes, size_t size) {
  held_errors.append(bytes, size);
  return static_cast<ssize_t>(size);
}

// Room for what is printed between two flush points of a real run.
char out_buffer[1 << 16];

// Makes stdout the hooked stream. A machine in memory's is unbuffered, so that
// every print reaches the console driver when it returns. A real run's is
// buffered and reaches the console driver at the next flush point, or when
// the machine is touched directly (text memory, a BIOS or DOS call), so that
// a long copy does not cost a system call per progress mark.
void hook_stdout(bool buffered) {
  if (host.out_hook) return;
  std::fflush(stdout);
  cookie_io_functions_t io{nullptr, hooked_write, nullptr, nullptr};
  std::FILE* hook = fopencookie(nullptr, "w", io);
  if (!hook) {
    std::fprintf(stderr, "tov: cannot hook standard output\n");
    std::exit(1);
  }
  if (buffered) setvbuf(hook, out_buffer, _IOFBF, sizeof out_buffer);
  else setvbuf(hook, nullptr, _IONBF, 0);
  host.out_hook = hook;
  stdout = hook;
}

// Holds standard error back until the end of the run.
void hold_stderr() {
  if (host.error_hook) return;
  std::fflush(stderr);
  cookie_io_functions_t io{nullptr, held_error_write, nullptr, nullptr};
  std::FILE* hook = fopencookie(nullptr, "w", io);
  if (!hook) return;
  setvbuf(hook, nullptr, _IONBF, 0);
  host.error_hook = hook;
  stderr = hook;
}

// What the screen said, as plain lines, for a terminal too small to draw it.
void print_screen_plainly() {
  int last = text_lines - 1;
  while (last >= 0 && row_text(last).find_first_not_of(' ') == std::string::npos) --last;
  std::string text;
  for (int row = 0; row <= last; ++row) {
    std::string line = row_text(row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  write_whole(1, text);
}

// The terminal's cell size for the pictures, where it reports one: its
// answer for a cell, else its text area in pixels over its cells, else the
// pixels of the terminal's size.
void take_cell_pixels(const terminal_replies& replies) {
  int width = 0, height = 0;
  if (replies.cell_width > 0 && replies.cell_height > 0) {
    width = replies.cell_width;
    height = replies.cell_height;
  } else if (replies.area_width >= host.columns && replies.area_height >= host.rows &&
             host.columns > 0 && host.rows > 0) {
    width = replies.area_width / host.columns;
    height = replies.area_height / host.rows;
  } else if (!terminal_cell_pixels(&width, &height)) {
    return;
  }
  presenter_set_cell_pixels(width, height);
}

// At the flush points until the terminal has answered: its answers to the
// start-up queries, and in terminal mode the picture method and cell size
// they give. They are waited for only when the frame is to show a picture
// and they are still needed for it (the method is not forced, or the
// terminal's size in pixels is not known): a screen of text needs none of
// them, and keys are read with the answers taken out in any case. Answers
// that come later choose again once every round is in (a first round alone
// does not yet say whether kitty's graphics answer, and a choice made on it
// would change the method twice); a picture already shown by another
// method is then drawn anew, what the old method held taken off.
void take_answers() {
  if (host.answers_taken) return;
  int width, height;
  const bool needed = !picture_method_forced() || !terminal_cell_pixels(&width, &height);
  const bool wait = host.mode == output_mode::terminal && needed && presenter_picture_visible();
  const terminal_replies& replies = keyboard_take_answers(wait);
  const bool first = !host.method_chosen;
  host.method_chosen = true;
  host.answers_taken = replies.complete;
  if (host.mode != output_mode::terminal || (!first && !replies.complete)) return;
  const picture_method& before = picture_layer();
  choose_picture_layer(replies);
  take_cell_pixels(replies);
  if (!first && &picture_layer() != &before && host.picture_shown) presenter_invalidate();
}

// Takes the terminal for the screen, once, when the run first needs it (a
// flush point, a key read, a program start, the display touched): raw mode,
// the start-up queries (their answers are read at the first flush point, as
// the run starts), the size checked and, on a terminal, the presenter
// started on it. What was printed before is on the screen from then on.
void take_terminal() {
  if (host.taken || (host.mode != output_mode::terminal && host.mode != output_mode::stream)) return;
  host.taken = true;
  printed_before.clear();
  const bool output_terminal = host.mode == output_mode::terminal;
  terminal_take();
  terminal_queries_wanted wanted;
  if (output_terminal) {
    if (!terminal_size(&host.columns, &host.rows)) {
      host.columns = text_columns;
      host.rows = text_lines;
    }
    // Never to tmux, which shows an APC string (the kitty graphics query) as
    // the pane's title; nor when TOV_PICTURES chose the method already.
    wanted.graphics_query = !inside_tmux() && !picture_method_forced();
    wanted.size_request = host.columns < text_columns || host.rows < text_lines;
  }
  keyboard_start(host.input_terminal, wanted);
  if (!output_terminal) return;
  if (host.columns < least_columns || host.rows < least_rows) {
    // Too small: by the terminal's answer it has taken 80 x 25 if it
    // will; a terminal that cannot answer is asked and given a moment.
    if (host.input_terminal) keyboard_take_answers(true);
    else terminal_ask_for_size();
    terminal_size(&host.columns, &host.rows);
  }
  if (host.columns < least_columns || host.rows < least_rows) {
    // The screen cannot be shown: the video mode set finds a machine that
    // cannot show 16 colours and the run ends with its message.
    host.too_small = true;
    display().sixteen_colours = 0;
  }
  use_picture_layer(no_picture);
  presenter_reset(host.columns, host.rows);
  if (is_terminal(2)) hold_stderr();
}

// A run that ended before it took the terminal: what it printed, as plain
// lines on the terminal where the shell's cursor stands (the terminal's
// text, without the console's escape sequences).
void print_lines_before() {
  write_whole(1, plain_terminal_text(printed_before));
  printed_before.clear();
}

// At exit: the final flush point, the terminal restored, then what was held
// back.
void end_machine() {
  if (host.ended) return;
  host.ended = true;
  std::fflush(stdout);
  if (!host.taken) {
    if (host.mode == output_mode::terminal) print_lines_before();
    terminal_restore();
    return;
  }
  flush_point();
  // Pictures leave with the run: the shell's prompt never stands over one.
  if (host.mode == output_mode::terminal && !host.too_small) terminal_write(presenter_final_frame());
  // Every answer to what the run asked is read before it ends, so that none
  // reaches the shell.
  keyboard_finish_answers();
  terminal_restore();
  if (host.too_small) print_screen_plainly();
  if (host.error_hook) {
    write_whole(2, held_errors);
    held_errors.clear();
  }
  if (host.too_small) write_whole(2, size_notice(host.columns, host.rows) + "\n");
}

}  // namespace

int start_machine(const machine_options& options) {
  if (host.mode != output_mode::none) return 0;
  if (fs_fill_standard_descriptors() != 0) {
    write_whole(2, "tov: cannot open /dev/null for a closed standard descriptor\n");
    return 1;
  }
  load_faults_from_environment();
  if (share_display() != 0) return 1;
  if (!display_inherited()) {
    display().sixteen_colours = options.sixteen_colours ? 1 : 0;
    console_reset();
  }
  host.input_terminal = is_terminal(0);
  const bool output_terminal = is_terminal(1);
  if (display_inherited() && output_terminal) {
    // The parent owns the terminal and draws the display it shares.
    host.mode = output_mode::guest;
    hook_stdout(true);
    set_flush_before_wait(flush_point);
    keyboard_start(false);
    return 0;
  }
  host.mode = output_terminal ? output_mode::terminal : output_mode::stream;
  std::atexit(end_machine);
  set_flush_before_wait(flush_point);
  hook_stdout(true);
  // The signals are handled from here on, in every mode; the terminal is
  // taken when the run first needs the screen.
  terminal_start(host.input_terminal, output_terminal);
  keyboard_start(false);
  return 0;
}

bool terminal_mode() { return host.mode == output_mode::terminal; }

void screen_needed() { take_terminal(); }

void flush_point() {
  take_terminal();
  std::fflush(stdout);
  if (host.mode == output_mode::terminal || host.mode == output_mode::stream) take_answers();
  if (host.mode != output_mode::terminal || host.too_small) return;
  // After a resize or a stop and continue the presenter draws the whole
  // screen next.
  const terminal_events events = terminal_take_signals();
  if (events.continued) presenter_invalidate();
  if (events.resized) {
    int columns, rows;
    if (terminal_size(&columns, &rows)) presenter_resize(columns, rows);
    else presenter_invalidate();
    int width, height;
    if (terminal_cell_pixels(&width, &height)) presenter_set_cell_pixels(width, height);
  }
  if (presenter_picture_visible()) host.picture_shown = true;
  terminal_write(presenter_frame());
}

void start_machine_in_memory(const machine_options& options, void (*printed)(std::string_view bytes)) {
  stop_sharing_display();
  reset_display(options.sixteen_colours);
  console_reset();
  hook_stdout(false);
  host.mode = output_mode::memory;
  memory_sink = printed;
  presenter_reset(text_columns, text_lines);
  set_flush_before_wait(flush_point);
  keyboard_use_fed_bytes();
  forget_given_aliases();
  forget_all_trashed();
  forget_files_in_hand();
}

}  // namespace tov::machine
