// The host's keyboard: standard input (a terminal, a pipe or a file) or a
// test's script, read into one buffer of bytes and decoded into the
// machine's one key queue, which the keyboard BIOS read and DOS character
// input both take from. With a terminal, the kitty keyboard protocol (every
// key as an escape code, keypad digits told from main digits) and the
// application keypad are asked for at the start and given back at the stop.
#include "machine/terminal/terminal_input.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/system/write_whole.h"
#include "machine/terminal/flush_before_wait.h"
#include "machine/terminal/key_decoder.h"
#include "machine/terminal/terminal_replies.h"
#include "machine/pc98/key_queue.h"

namespace tov::machine {

namespace {

// How long the rest of an escape sequence may take to arrive after its
// start; after that a lone ESC is the ESC key.
constexpr int escape_wait_ms = 40;

// How long the terminal has to answer the start-up queries, counted from
// when they were written, where they are waited for: a round trip on any
// local terminal and most remote ones. Answers that come later are still
// taken out of the input and used.
constexpr int query_wait_ms = 100;

// How long the run's end waits, at most, for the answers to queries still
// open, counted from when they were written: longer than a key read's wait,
// as an answer that came after the run would be typed at the shell's
// prompt; a terminal that answers ends the wait with its answer.
constexpr int final_wait_ms = 500;

// Flags pushed for the kitty keyboard protocol: 1 disambiguate, 8 every key
// as an escape code, 16 the text a key types (so characters come right on
// every layout).
constexpr std::string_view protocol_push = "\x1b[>25u";
constexpr std::string_view protocol_pop = "\x1b[<u";
constexpr std::string_view keypad_application = "\x1b=";
constexpr std::string_view keypad_numeric = "\x1b>";

// Keys decoded from one unit of input; more are dropped.
constexpr int unit_keys = key_queue_size;

enum class input_source { descriptor, test_feed };

// The keyboard's state for the run.
struct keyboard_state {
  input_source source = input_source::descriptor;
  bool input_ended = false;   // the descriptor reached its end (or failed)
  std::string pending;        // bytes read and not yet decoded
  int reply_fd = -1;          // where terminal queries are written, -1 none
  bool protocol_checked = false;    // the terminal was asked once
  bool protocol_available = false;  // it answered the protocol query
  bool answers_pending = false;     // the queries went out, the first wait for them is to come
  bool fence_open = false;          // the device attributes reply is not in yet
  bool graphics_wanted = false;     // the kitty graphics query is to follow the first round
  bool graphics_asked = false;      // it went out
  long long asked_ms = 0;           // when the last round of queries went out
  terminal_replies replies;         // what the terminal answered
};

keyboard_state keyboard;

// What keyboard_stop must give back; set and cleared only by whole writes,
// so the stop is safe on a signal's path.
volatile std::sig_atomic_t protocol_pushed = 0;
volatile std::sig_atomic_t keypad_set = 0;
volatile std::sig_atomic_t stop_fd = -1;

// Milliseconds of the monotonic clock.
long long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Result of waiting for standard input.
enum class wait_result { data, timeout };

// Waits up to timeout_ms (-1: for as long as it takes) for bytes on standard
// input and appends what arrives to pending; the end of input (or a read
// error) sets input_ended. The screen is drawn before the wait, and again
// after a signal (a resize) interrupts it.
wait_result wait_for_input(int timeout_ms) {
  // The signals after which the screen is drawn again (a stop and continue,
  // a resize) are held back from the draw to the wait, which lets them in:
  // one that comes after the draw then still interrupts the wait.
  struct redraw_signals_held {
    sigset_t outside;
    redraw_signals_held() {
      sigset_t held;
      sigemptyset(&held);
      sigaddset(&held, SIGTSTP);
      sigaddset(&held, SIGCONT);
      sigaddset(&held, SIGWINCH);
      sigprocmask(SIG_BLOCK, &held, &outside);
    }
    ~redraw_signals_held() { sigprocmask(SIG_SETMASK, &outside, nullptr); }
  } held;
  timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
  flush_before_wait();
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r = ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &held.outside);
    if (r < 0 && errno == EINTR) {
      flush_before_wait();
      continue;
    }
    if (r == 0) return wait_result::timeout;
    if (r < 0) {
      keyboard.input_ended = true;
      return wait_result::data;
    }
    char buffer[4096];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      keyboard.pending.append(buffer, static_cast<size_t>(n));
      return wait_result::data;
    }
    if (n < 0 && errno == EINTR) {
      flush_before_wait();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    keyboard.input_ended = true;
    return wait_result::data;
  }
}

// The terminal's signal characters (interrupt, quit, suspend) and their
// signals. With the keyboard protocol pushed they arrive as keys, so they
// are given the effect the terminal would have given them.
struct signal_character {
  uint8_t character;
  int signal;
};

constexpr signal_character signal_characters[] = {
    {0x03, SIGINT}, {0x1A, SIGTSTP}, {0x1C, SIGQUIT}};

// Raises the signal of a signal character typed under the keyboard
// protocol; true when the key was one.
bool signal_typed(pc98_key key) {
  if (!protocol_pushed) return false;
  for (const signal_character& s : signal_characters) {
    if (s.character != key.character) continue;
    std::raise(s.signal);
    return true;
  }
  return false;
}

// Decodes the first unit of pending into the queue; returns the bytes used,
// 0 when the unit may be incomplete.
int decode_pending(bool at_end) {
  pc98_key keys[unit_keys];
  key_sink sink{keys, unit_keys, 0};
  int used = decode_unit(keyboard.pending, at_end, sink);
  keyboard.pending.erase(0, static_cast<size_t>(used));
  for (int i = 0; i < sink.count; ++i)
    if (!signal_typed(keys[i])) put_key(keys[i]);
  return used;
}

// Empties the queue and the bytes not yet decoded.
void drop_read_ahead() {
  keyboard.pending.clear();
  clear_key_queue();
}

// The run ends at a key read with no key left to come.
[[noreturn]] void end_of_input() {
  std::fputs("tov: end of input while waiting for a key\n", stderr);
  std::exit(1);
}

// Writes the first round of the start-up queries (terminal_replies.h) in
// one write; their answers are read at the first flush point or key read,
// so the terminal's round trip runs while the program goes on starting.
void ask_terminal(const terminal_queries_wanted& wanted) {
  keyboard.protocol_checked = true;
  keyboard.graphics_wanted = wanted.graphics_query;
  const std::string queries = terminal_queries(wanted.size_request);
  if (!write_whole(keyboard.reply_fd, queries)) return;
  keyboard.answers_pending = true;
  keyboard.fence_open = true;
  keyboard.asked_ms = now_ms();
}

// After the first round's answers: the kitty graphics query, where it is
// wanted and the terminal is not tmux; true when it went out.
bool ask_graphics() {
  if (!keyboard.graphics_wanted || keyboard.graphics_asked || keyboard.replies.tmux) return false;
  keyboard.graphics_asked = true;
  if (!write_whole(keyboard.reply_fd, graphics_queries())) return false;
  keyboard.fence_open = true;
  keyboard.asked_ms = now_ms();
  return true;
}

// Takes the answers already read out of pending; when the device attributes
// reply is among them the round's fence closes: after the first, the
// keyboard protocol is pushed where the terminal has it and the second
// round goes out where it is wanted. Fenced once every round is in.
reply_scan take_read_answers() {
  while (keyboard.fence_open) {
    const reply_scan scan = take_terminal_replies(&keyboard.pending, &keyboard.replies);
    if (scan != reply_scan::fenced) return scan;
    keyboard.fence_open = false;
    keyboard.protocol_available = keyboard.replies.keyboard_protocol;
    if (keyboard.protocol_available && !protocol_pushed && write_whole(keyboard.reply_fd, protocol_push))
      protocol_pushed = 1;
    ask_graphics();
  }
  keyboard.replies.complete = keyboard.replies.answered;
  return reply_scan::fenced;
}

// Reads the terminal's answers until every round's device attributes reply
// is in or until limit_ms after the last round went out; answers are taken
// out of the input, typed keys stay.
void wait_for_fence(int limit_ms) {
  while (take_read_answers() != reply_scan::fenced && !keyboard.input_ended) {
    long long left = keyboard.asked_ms + limit_ms - now_ms();
    if (left <= 0) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buffer[1024];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    keyboard.pending.append(buffer, static_cast<size_t>(n));
  }
}

// Reads the terminal's answers until the device attributes reply, which
// every terminal sends and sends last, for at most query_wait_ms after the
// queries went out (once; without wait, only those read already); answers
// are taken out of the input, typed keys stay. A terminal slower than that
// has its answers taken as they come, before any key (read_late_answers).
void take_answers(bool wait) {
  if (!wait || !keyboard.answers_pending) {
    take_read_answers();
    return;
  }
  keyboard.answers_pending = false;
  wait_for_fence(query_wait_ms);
}

// Before a key is read while the terminal's answers are still to come (it
// was slower than query_wait_ms, or never answers): what arrives is read
// and its answers taken out, until all are in or typed bytes stand alone.
// An answer cut off is given the time an escape sequence has to end.
void read_late_answers() {
  if (keyboard.source != input_source::descriptor) return;
  for (;;) {
    const reply_scan scan = take_read_answers();
    if (scan == reply_scan::fenced || keyboard.input_ended) return;
    if (scan == reply_scan::open && !keyboard.pending.empty()) return;
    if (scan == reply_scan::cut) {
      if (wait_for_input(escape_wait_ms) == wait_result::timeout) return;
    } else {
      wait_for_input(-1);
    }
  }
}

// Reads the next key into the queue from standard input or the test script;
// returns false at the end of input.
bool fill_queue() {
  while (key_queue_empty()) {
    bool at_end = keyboard.source == input_source::test_feed || keyboard.input_ended;
    if (!keyboard.pending.empty()) {
      if (decode_pending(at_end) > 0) continue;
      bound_unfinished(keyboard.pending);
      // Perhaps the start of an escape sequence: wait briefly for the rest.
      // The rest of a typed character is waited for however long it takes:
      // its bytes are one character, which a slow line may cut anywhere.
      if (!unfinished_is_sequence(keyboard.pending)) {
        wait_for_input(-1);
      } else if (wait_for_input(escape_wait_ms) == wait_result::timeout) {
        decode_pending(true);
      }
      continue;
    }
    if (at_end) return false;
    wait_for_input(-1);
  }
  return true;
}

// The key queue's source: draws what was printed, then reads and decodes
// until a key is queued; the run ends when there is none to come. A signal
// character typed under the keyboard protocol is raised as the key is
// decoded, which is when it would be taken: the queue was empty.
void fill_key_queue() {
  flush_before_wait();
  read_late_answers();
  if (!fill_queue()) end_of_input();
}

}  // namespace

void keyboard_start(bool terminal, const terminal_queries_wanted& wanted) {
  keyboard.source = input_source::descriptor;
  keyboard.input_ended = false;
  set_key_source(fill_key_queue);
  if (!terminal) return;
  // The terminal that standard input reads from: written through standard
  // output when that is a terminal too, else through standard input.
  keyboard.reply_fd = ::isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
  stop_fd = keyboard.reply_fd;
  if (write_whole(keyboard.reply_fd, keypad_application)) keypad_set = 1;
  if (!keyboard.protocol_checked) ask_terminal(wanted);
  if (keyboard.answers_pending) return;  // pushed once the answers are in
  if (keyboard.protocol_available && !protocol_pushed && write_whole(keyboard.reply_fd, protocol_push))
    protocol_pushed = 1;
}

const terminal_replies& keyboard_take_answers(bool wait) {
  take_answers(wait);
  return keyboard.replies;
}

void keyboard_finish_answers() {
  if (keyboard.source != input_source::descriptor) return;
  wait_for_fence(final_wait_ms);
}

void keyboard_stop() {
  int fd = stop_fd;
  if (fd < 0) return;
  if (protocol_pushed) {
    protocol_pushed = 0;
    write_whole(fd, protocol_pop);
  }
  if (keypad_set) {
    keypad_set = 0;
    write_whole(fd, keypad_numeric);
  }
}

void keyboard_use_fed_bytes() {
  keyboard.source = input_source::test_feed;
  keyboard.input_ended = false;
  drop_read_ahead();
  set_key_source(fill_key_queue);
}

void keyboard_feed(std::string_view host_bytes) { keyboard.pending.append(host_bytes); }

std::size_t keyboard_read_ahead() { return keyboard.pending.size(); }

}  // namespace tov::machine
