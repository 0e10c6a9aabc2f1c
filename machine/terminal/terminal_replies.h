// The terminal's answers to the start-up queries: which queries are sent,
// each round in one write ended by the primary device attributes query,
// which every terminal answers, and answers last, as the fence: first the
// terminal's name and version (XTVERSION, which tells tmux), the keyboard
// protocol, the cell and text area size in pixels and an optional request
// for 80 x 25 cells; then, once the first answers are in and say it is not
// tmux, the kitty graphics query (an APC string, which tmux would show as
// the pane's title). And how the answers are told from typed keys and taken
// out of the input.
#pragma once

#include <string>
#include <string_view>

namespace tov::machine {

// What the terminal said.
struct terminal_replies {
  bool answered = false;           // the device attributes reply came
  bool complete = false;           // every round's device attributes reply came: no more answers
  int terminal_class = 0;          // its first parameter: 62 VT220, 63 VT320, 64 VT420, ...
  bool sixel = false;              // its attributes list 4 (sixel graphics)
  bool keyboard_protocol = false;  // CSI ? u was answered (kitty keyboard protocol)
  bool kitty_graphics = false;     // the kitty graphics query was answered OK
  bool tmux = false;               // the version answer names tmux
  bool xterm = false;              // the version answer names xterm ("XTerm(379)")
  int cell_width = 0, cell_height = 0;  // CSI 16 t: a cell in pixels; 0 unknown
  int area_width = 0, area_height = 0;  // CSI 14 t: the text area in pixels; 0 unknown
};

// The request that asks the terminal for 80 x 25 cells (xterm-like
// terminals honour it where window operations are allowed).
inline constexpr std::string_view size_request = "\x1b[8;25;80t";

// The first round of queries in the order they are written. size_request:
// the request for 80 x 25 cells before the fence, so that a terminal that
// honours it has resized by the time it answers.
std::string terminal_queries(bool with_size_request);

// The second round: the kitty graphics query and the fence. Sent only to a
// terminal that the first round showed is not tmux.
std::string graphics_queries();

// What take_terminal_replies found.
enum class reply_scan {
  fenced,  // the device attributes reply was taken: every answer is in
  open,    // no reply cut off, but the device attributes reply is still to come
  cut,     // bytes end inside what may be an answer (or a typed ESC): more is on the way
};

// Takes out of bytes every complete answer to these queries, wherever typed
// keys stand around it, up to and including the device attributes reply;
// what follows that reply is left alone, and so is an answer still cut at
// the end of bytes (its rest is on the way). Fills replies.
reply_scan take_terminal_replies(std::string* bytes, terminal_replies* replies);

}  // namespace tov::machine
