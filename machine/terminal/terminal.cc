// The real terminal. Raw mode is entered in one place that saves the
// settings found; every way out (normal end, exit, the ending signals, a
// stop) puts them back. Signal handlers only do what is safe in a handler
// (tcsetattr, write, flags); the rest happens at the next flush point.
#include "machine/terminal/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "machine/system/write_whole.h"
#include "machine/terminal/flush_before_wait.h"
#include "machine/system/temporary_files.h"
#include "machine/terminal/terminal_input.h"
#include "machine/terminal/terminal_replies.h"

namespace tov::machine {

namespace {

// The terminal as found and as this run uses it.
struct terminal_settings {
  int fd;                       // the terminal put in raw mode, -1 when none
  bool output;                  // standard output is a terminal
  bool input;                   // standard input is a terminal
  struct termios saved;         // settings found at start
  struct termios raw;           // settings while the run reads keys
};

terminal_settings settings = {-1, false, false, {}, {}};

volatile sig_atomic_t raw_wanted = 0;  // the run has the terminal (taken, not handed to a child)
volatile sig_atomic_t child_running = 0;  // terminal handed to a child program
volatile sig_atomic_t resized = 0;     // SIGWINCH since the last flush point
volatile sig_atomic_t continued = 0;   // SIGCONT since the last flush point
volatile sig_atomic_t started = 0;     // terminal_start ran
volatile sig_atomic_t taken = 0;       // terminal_take ran

// What takes the picture off the terminal on a signal's way out; set by the
// presenter after each frame, read in the handlers (the length is set last).
char picture_removal[picture_removal_bytes];
volatile sig_atomic_t picture_removal_length = 0;

// The line naming the file in hand: the title pushed, the row below the
// screen written (terminal_note_own_line).
volatile sig_atomic_t own_title_pushed = 0;
volatile sig_atomic_t own_row_written = 0;

// The signals that end the run.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The faults of a program error; their own actions (a core dump, a
// sanitizer's report) follow once the terminal is restored.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction fault_actions[std::size(fault_signals)];  // the actions found at start

// Writes a literal to standard output when it is the terminal.
template <size_t N>
void write_terminal(const char (&text)[N]) {
  if (settings.output) write_whole(1, std::string_view(text, N - 1));
}

// Takes the terminal over for the run, the counterpart of give_back: at the
// start, at the continue after a stop and back from a child program. Raw
// mode, when there is a terminal; whatever else the run sets on the
// terminal for its length is set here too. Safe in a signal handler.
void take_over() {
  if (settings.fd >= 0) tcsetattr(settings.fd, TCSADRAIN, &settings.raw);
  raw_wanted = 1;
}

// The line naming the file in hand taken away: the row below the screen
// erased (with line wrapping back on, should a frame have been cut while
// writing it) and the title found at start popped. Safe in a handler.
void leave_own_line() {
  if (own_row_written) write_terminal("\x1b[?7h\x1b[26;1H\x1b[0m\x1b[2K");
  if (own_title_pushed) write_terminal("\x1b[23;0t");
  own_row_written = 0;
  own_title_pushed = 0;
}

// After an interruption: the picture taken off, the line naming the file in
// hand taken away, and the cursor below the 25 lines of the screen so that
// whatever the shell prints next does not cover it.
void leave_screen() {
  leave_own_line();
  const sig_atomic_t length = picture_removal_length;
  if (settings.output && length > 0) write_whole(1, std::string_view(picture_removal, static_cast<size_t>(length)));
  write_terminal("\x1b[25;1H\r\n");
}

// Gives the terminal back as it was found: the one way back, for every path
// (the end of the run, an ending signal, a fault, a stop, a child program).
// interrupted (a signal, a fault, a stop, when no last frame is drawn): the
// picture taken off and the cursor put below the screen first. Then cooked
// mode, colours reset, cursor shown, and what the keyboard asked of the
// terminal given back (keyboard protocol, keypad mode). Whatever else the
// run sets on the terminal for its length is undone here too. Safe in a
// signal handler: tcsetattr and whole writes of fixed bytes only.
void give_back(bool interrupted) {
  if (raw_wanted) {
    raw_wanted = 0;
    if (interrupted) leave_screen();
    if (settings.fd >= 0) tcsetattr(settings.fd, TCSADRAIN, &settings.saved);
    write_terminal("\x1b[0m\x1b[?25h");
  }
  keyboard_stop();
}

void install(int sig, void (*handler)(int));

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: restore the terminal and die of the
// signal. While a child program has the terminal, SIGINT and SIGQUIT are
// the child's (as a shell waiting for a command leaves them).
void on_ending_signal(int sig) {
  if (child_running && (sig == SIGINT || sig == SIGQUIT)) return;
  give_back(true);
  // A data file being rewritten keeps its old contents; its temporary goes.
  remove_temporaries();
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

// A fault: restore the terminal, put back the action found at start, and
// let the fault happen again under it (returning re-runs the faulting
// instruction, and abort raises again); a fault signal sent by kill is
// raised again.
void on_fault(int sig, siginfo_t* info, void*) {
  give_back(true);
  for (size_t i = 0; i < std::size(fault_signals); ++i)
    if (fault_signals[i] == sig) sigaction(sig, &fault_actions[i], nullptr);
  if (info && info->si_code <= 0) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
  }
}

// SIGTSTP: restore the terminal and stop; when continued, raw mode again
// and a whole redraw at the next flush point.
void on_stop(int) {
  int saved_errno = errno;
  bool was_raw = raw_wanted;
  if (was_raw) {
    // The rest of the job stops at once and the shell may take the
    // terminal back before this is done; SIGTTOU held, the restoration
    // still reaches the terminal instead of stopping the run half-way (a
    // stop that the continue would then follow with a second one).
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    give_back(true);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued.
  install(SIGTSTP, on_stop);
  if (was_raw) take_over();
  continued = 1;
  errno = saved_errno;
}

// SIGCONT (also after a stop by another signal): raw mode again where the
// run had it, and a whole redraw at the next flush point.
void on_continue(int) {
  int saved_errno = errno;
  if (raw_wanted) take_over();
  continued = 1;
  errno = saved_errno;
}

// SIGWINCH: the size is read again at the next flush point.
void on_resize(int) { resized = 1; }

// Installs a handler; system calls interrupted by it restart (poll returns
// EINTR all the same, so a key wait sees the signal).
void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void terminal_start(bool input_terminal, bool output_terminal) {
  if (started) return;
  settings.input = input_terminal;
  settings.output = output_terminal;
  settings.fd = input_terminal ? 0 : output_terminal ? 1 : -1;
  if (settings.fd >= 0 && tcgetattr(settings.fd, &settings.saved) != 0) settings.fd = -1;
  if (settings.fd >= 0) {
    settings.raw = settings.saved;
    settings.raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    settings.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    settings.raw.c_cc[VMIN] = 1;
    settings.raw.c_cc[VTIME] = 0;
  }
  started = 1;
  for (int sig : ending_signals) {
    // A signal the run was started to ignore (nohup, a background job of a
    // shell without job control) stays ignored.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    install(sig, on_ending_signal);
  }
  for (size_t i = 0; i < std::size(fault_signals); ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(fault_signals[i], &action, &fault_actions[i]);
  }
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  install(SIGWINCH, on_resize);
}

void terminal_take() {
  if (!started || taken) return;
  taken = 1;
  take_over();
}

bool terminal_size(int* columns, int* rows) {
  struct winsize ws {};
  if (ioctl(1, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

void terminal_ask_for_size() {
  // How long a terminal that honours the request has to resize.
  constexpr int resize_wait_ms = 100, step_ms = 10;
  if (!write_whole(1, size_request)) return;
  for (int waited = 0; waited < resize_wait_ms; waited += step_ms) {
    int columns = 0, rows = 0;
    if (terminal_size(&columns, &rows) && columns >= 80 && rows >= 25) return;
    const timespec step{0, step_ms * 1000000L};
    nanosleep(&step, nullptr);
  }
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

bool terminal_cell_pixels(int* width, int* height) {
  struct winsize ws {};
  if (ioctl(1, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  if (ws.ws_xpixel < ws.ws_col || ws.ws_ypixel < ws.ws_row) return false;
  *width = ws.ws_xpixel / ws.ws_col;
  *height = ws.ws_ypixel / ws.ws_row;
  return true;
}

terminal_events terminal_take_signals() {
  terminal_events events = {false, false};
  if (continued) {
    continued = 0;
    if (raw_wanted && settings.input) keyboard_start(true);
    resized = 1;  // the size may have changed while stopped
    events.continued = true;
  }
  if (resized) {
    resized = 0;
    events.resized = true;
  }
  return events;
}

void terminal_write(std::string_view bytes) { write_whole(1, bytes); }

void terminal_suspend() {
  if (child_running) return;
  flush_before_wait();  // which takes the terminal, if the run had not yet
  if (!taken) return;
  give_back(false);
  child_running = 1;
}

bool terminal_resume() {
  if (!taken || !child_running) return false;
  child_running = 0;
  take_over();
  if (settings.input) keyboard_start(true);
  return true;
}

void terminal_set_picture_removal(std::string_view bytes) {
  picture_removal_length = 0;
  if (bytes.empty() || bytes.size() > sizeof picture_removal) return;
  std::memcpy(picture_removal, bytes.data(), bytes.size());
  picture_removal_length = static_cast<sig_atomic_t>(bytes.size());
}

void terminal_note_own_line(bool title_pushed, bool row_written) {
  own_title_pushed = title_pushed ? 1 : 0;
  own_row_written = row_written ? 1 : 0;
}

bool terminal_title_pushed() { return own_title_pushed != 0; }

void terminal_restore() {
  leave_own_line();
  // A child program's terminal is given back as found all the same.
  if (child_running) {
    child_running = 0;
    raw_wanted = 1;
  }
  give_back(false);
}

}  // namespace tov::machine
