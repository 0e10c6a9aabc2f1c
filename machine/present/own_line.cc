// The title and the row below the screen, drawn only when they change. The
// terminal's own restoration is told what stands on it, so that a way out
// that draws no last frame (a signal, a stop) puts the title back and
// erases the row too.
#include "machine/present/own_line.h"

#include <cstdint>
#include <cstdio>

#include "machine/pc98/display_state.h"
#include "machine/present/cell_glyphs.h"
#include "machine/system/utf8.h"
#include "machine/terminal/terminal.h"

namespace tov::machine {

namespace {

// The title when no file is in hand (after one was).
constexpr std::string_view idle_title = "TOV";

struct own_line_state {
  std::string wanted;      // the line wanted
  std::string title;       // the title set by this run ("" when none since the push)
  std::string row;         // what the row below the screen shows ("" blank)
};
own_line_state state;

// The row below the screen: row 26 of the terminal, counted from 1.
constexpr int row_below = text_lines + 1;

// The longest start of a line that fits in columns cells: wide characters
// take two, a byte that starts no character one.
std::string fitted(const std::string& line, int columns) {
  int used = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    const int length = utf8_valid_length(line, at);
    const std::size_t bytes = length > 0 ? static_cast<std::size_t>(length) : 1;
    const int width = length > 1 && surely_wide(utf8_code_point(line.substr(at, bytes).c_str())) ? 2 : 1;
    if (used + width > columns) break;
    used += width;
    at += bytes;
  }
  return line.substr(0, at);
}

// Appends the title: the one found at start pushed first where it is not
// yet (at the first title, and after a stop popped it).
void append_title(std::string* out, const std::string& title) {
  if (!terminal_title_pushed()) {
    *out += "\x1b[22;0t";
    terminal_note_own_line(true, !state.row.empty());
    state.title.clear();
  }
  if (state.title == title) return;
  *out += "\x1b]2;";
  *out += title;
  *out += "\x1b\\";
  state.title = title;
}

}  // namespace

void set_own_line(std::string_view line) { state.wanted = line; }

const std::string& own_line() { return state.wanted; }

void own_line_row_cleared() {
  state.row.clear();
  terminal_note_own_line(terminal_title_pushed(), false);
}

void append_own_line(std::string* out, const own_line_view& view) {
  const bool pushed_before = terminal_title_pushed();
  if (view.cleared) state.row.clear();
  if (view.last) {
    // The last frame clears the terminal: the row is blank; the title goes.
    if (pushed_before) *out += "\x1b[23;0t";
    state.title.clear();
    state.row.clear();
    terminal_note_own_line(false, false);
    return;
  }
  if (!state.wanted.empty()) append_title(out, state.wanted);
  else if (pushed_before) append_title(out, std::string(idle_title));
  const bool has_row = view.rows > text_lines && view.columns > 0;
  const std::string row = has_row ? fitted(state.wanted, view.columns) : std::string();
  if (has_row && row != state.row) {
    // Line wrapping off while the row is written: a glyph wider than
    // counted is cut at the margin, never wrapped into a scroll.
    char move[32];
    std::snprintf(move, sizeof move, "\x1b[%d;1H", row_below);
    *out += "\x1b[?7l";
    *out += move;
    *out += "\x1b[0m\x1b[2K";
    *out += row;
    *out += "\x1b[?7h";
    state.row = row;
  }
  terminal_note_own_line(terminal_title_pushed(), !state.row.empty());
}

}  // namespace tov::machine
