// The presenter: each text cell becomes a look (glyph, width, colours,
// flags); the look is compared with what the terminal shows, and only cells
// whose look changed are drawn. Every look has its colours set: a blank
// cell is black, a character stands on black in its colour, a reversed cell
// is filled with its colour, unless the picture gives them: blank,
// non-reversed cells take their look from the picture layer, so a picture
// method changes what they show without any change here. The line naming
// the file in hand (own_line.h) goes with each frame.
#include "machine/present/presenter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "machine/system/utf8.h"
#include "machine/terminal/terminal.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/character_halves.h"
#include "machine/present/picture_layer.h"
#include "machine/present/picture_pixels.h"
#include "machine/present/cell_glyphs.h"
#include "machine/present/own_line.h"

namespace tov::machine {

namespace {

// Flags of a look.
constexpr uint8_t look_blink = 0x01;
constexpr uint8_t look_underline = 0x02;
constexpr uint8_t look_untouched = 0x04;  // the picture's pixels: nothing is drawn
constexpr uint8_t look_unknown = 0x08;    // what the terminal shows is not known

// How one cell appears on the terminal.
struct cell_look {
  char glyph[8];       // UTF-8, NUL-terminated; empty for the right half of a wide glyph
  uint8_t width;       // 1, 2 for a wide glyph's left half, 0 for its right half
  uint8_t flags;       // look_* above
  uint32_t foreground; // colours as in picture_layer.h
  uint32_t background;

  bool operator==(const cell_look& o) const {
    return width == o.width && flags == o.flags && foreground == o.foreground &&
           background == o.background && std::strcmp(glyph, o.glyph) == 0;
  }
};

// The pen: the SGR state the terminal is in while a frame is drawn.
struct pen_state {
  uint32_t foreground, background;
  uint8_t flags;  // look_blink, look_underline, or pen_unknown
};

constexpr uint8_t pen_unknown = 0x80;  // the terminal's SGR state is not known

// What the presenter knows of the terminal.
struct terminal_view {
  int columns, rows;                  // the terminal's size
  int cell_width, cell_height;        // a cell's size in pixels
  bool cleared_needed;                // the next frame starts by clearing
  cell_look shown[text_cells];        // what each cell shows
  int cursor_column, cursor_row;      // where the terminal's cursor is shown (screen rows)
  bool cursor_visible;                // whether it is shown
  bool cursor_known;                  // the three above are known
  bool child_drew;                    // a child program may have drawn since
  int first_row;                      // the screen row on the terminal's top row
  bool notice_shown;                  // the size notice stands on the terminal
  bool last_frame;                    // the frame at exit is being built
};

// A cell's size in pixels until the terminal tells its own: the PC-98's.
constexpr int default_cell_width = picture_cell_width;
constexpr int default_cell_height = picture_cell_height;

terminal_view view = {text_columns, text_lines, default_cell_width, default_cell_height,
                      true, {}, 0, 0, false, false, false, 0, false, false};

// A blank cell of the screen: a space in black.
constexpr cell_look blank = {" ", 1, 0, colour_default, colour_black};

// A space in the terminal's own colours: what a cleared terminal shows, and
// the blank cells of the last frame.
constexpr cell_look terminal_blank = {" ", 1, 0, colour_default, colour_default};

// An ANSI colour digit (1 red, 2 green, 4 blue) of an attribute's G R B bits.
uint32_t ansi_colour(uint8_t attr) {
  return (attr & 0x40 ? 1u : 0u) | (attr & 0x80 ? 2u : 0u) | (attr & 0x20 ? 4u : 0u);
}

// The look of the cell at column, row given its part in the row.
cell_look look_of(int column, int row, cell_part part) {
  const int i = row * text_columns + column;
  const uint8_t attr = display().text_attrs[i];
  cell_look look = blank;
  const bool reverse = shown_reversed(i);
  const bool has_glyph = shown_glyph(i, part, look.glyph);
  if (has_glyph) look.width = part == cell_part::right ? 0 : part == cell_part::left ? 2 : 1;
  if (has_glyph || reverse) {
    if (attr & attr_blink) look.flags |= look_blink;
    if (attr & attr_underline) look.flags |= look_underline;
  }
  if (reverse) {
    look.foreground = 0;
    look.background = ansi_colour(attr);
  } else if (has_glyph || (look.flags & look_underline)) {
    look.foreground = ansi_colour(attr);
    // A picture gives the character its background.
    if (picture_layer().text_background) look.background = picture_layer().text_background(column, row);
  } else {
    // A blank cell: the picture shows through it.
    picture_cell pc{};
    switch (picture_layer().blank_cell(column, row, &pc)) {
      case blank_look::plain:
        if (view.last_frame) look = terminal_blank;
        break;
      case blank_look::glyph:
        std::memcpy(look.glyph, pc.glyph, sizeof look.glyph);
        look.glyph[sizeof look.glyph - 1] = '\0';
        look.foreground = pc.foreground;
        look.background = pc.background;
        break;
      case blank_look::untouched: look.flags |= look_untouched; break;
    }
  }
  return look;
}

// Cursor hidden, cursor shown, the pen back to the terminal's own colours
// without attributes, and the cursor at the top left.
constexpr char hide_cursor[] = "\x1b[?25l";
constexpr char show_cursor[] = "\x1b[?25h";
constexpr char pen_reset[] = "\x1b[0m";
constexpr char cursor_home[] = "\x1b[H";

// Appends the clearing of the terminal: the cursor hidden, the pen reset,
// every cell a space in the terminal's own colours, the cursor at the top
// left.
void append_clear(std::string* out) {
  *out += hide_cursor;
  *out += pen_reset;
  *out += cursor_home;
  *out += "\x1b[2J";
}

// Appends an SGR colour: base 30 (foreground) or 40 (background).
void append_colour(std::string* out, uint32_t colour, int base) {
  char buf[48];
  if (colour == colour_default) std::snprintf(buf, sizeof buf, ";%d", base + 9);
  else if (colour & colour_rgb)
    std::snprintf(buf, sizeof buf, ";%d;2;%u;%u;%u", base + 8, (colour >> 16) & 0xFF,
                  (colour >> 8) & 0xFF, colour & 0xFF);
  else std::snprintf(buf, sizeof buf, ";%d", base + static_cast<int>(colour & 7));
  *out += buf;
}

// Appends a cursor move to column, row (0-based) of the terminal.
void append_move(std::string* out, int column, int row) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, column + 1);
  *out += buf;
}

// True for a look that the pen draws as a space without changing: a space
// without flags on the pen's background (its foreground does not show).
bool pen_draws_space(const cell_look& look, const pen_state& pen) {
  return look.flags == 0 && std::strcmp(look.glyph, " ") == 0 && pen.flags == 0 &&
         pen.background == look.background;
}

// True when the cells from first to last - 1 of a row, unchanged, are
// spaces that the pen can write again as they are: a few spaces are
// shorter than a cursor move.
bool can_bridge_blanks(int row, int first, int last, const pen_state& pen) {
  if (last - first > 6) return false;
  for (int column = first; column < last; ++column)
    if (!pen_draws_space(view.shown[row * text_columns + column], pen)) return false;
  return true;
}

// The frame for a terminal too small for the screen: the picture taken off,
// the terminal cleared and the notice in its first rows, once; the screen is
// drawn whole when the size is back.
std::string notice_frame() {
  std::string out;
  take_off_given_up(&out);
  const frame_view picture_view = {true, false, view.last_frame, 0, 0, view.cell_width,
                                   view.cell_height, view.rows};
  if (view.notice_shown) {
    picture_layer().begin_frame(&out, picture_view);
    return out;
  }
  append_clear(&out);
  own_line_row_cleared();
  picture_layer().begin_frame(&out, picture_view);
  std::string lines[2];
  const int count = size_notice_lines(view.columns, view.rows, lines);
  out += pen_reset;
  for (int i = 0; i < count; ++i) {
    append_move(&out, 0, i);
    out += lines[i];
  }
  view.notice_shown = true;
  view.cleared_needed = true;
  view.cursor_known = false;
  return out;
}

// One frame as it is written, phase by phase: its bytes, and what the
// terminal's pen and cursor are while they are written. Rows are the
// screen's rows; the terminal shows rows first_row to first_row + rows - 1.
struct frame_writer {
  std::string out;      // the frame's bytes
  int first_row, rows;  // the screen rows the terminal shows
  bool cleared;         // the frame starts by clearing the terminal
  bool drew;            // something was written: the cursor is hidden
  pen_state pen;        // the SGR state the terminal is in
  int pen_column, pen_row;  // where the terminal's cursor stands; -1: unknown

  frame_writer(int first, int count);

  // True when the terminal shows the screen's cell at column, row.
  bool shows(int column, int row) const {
    return column < view.columns && row >= first_row && row < first_row + rows;
  }

  // The terminal cleared, when the frame is whole.
  void clear_terminal();
  // The picture method's bytes before the text.
  void begin_picture();
  // Every changed cell of the rows shown.
  void draw_text();
  // The picture method's bytes after the text.
  void end_picture();
  // The title and the row below the screen (own_line.h).
  void draw_own_line();
  // The cursor where the model has it, shown or hidden as the model says.
  void place_cursor();

  // Hides the cursor before the first thing the frame draws.
  void hide_cursor_once();
  // After a picture method wrote from byte from on: the cursor hidden before
  // those bytes if nothing was drawn yet; the pen and the cursor's place are
  // unknown after them.
  void after_picture(size_t from);
  // Draws the changed cell at column, row with its look.
  void draw_cell(int column, int row, const cell_look& look);
  // Sets the pen to the look's colours and flags, from scratch (SGR 0
  // first) so that no earlier attribute lingers.
  void set_pen(const cell_look& look);
  // Moves the cursor to the screen's cell at column, row.
  void move_to(int column, int row) { append_move(&out, column, row - first_row); }
};

// A frame of the rows first to first + count - 1. The last frame left the
// terminal's cursor where the model's cursor was, when that was on the
// terminal.
frame_writer::frame_writer(int first, int count)
    : first_row(first),
      rows(count),
      cleared(view.cleared_needed),
      drew(false),
      pen{colour_default, colour_default, pen_unknown},
      pen_column(-1),
      pen_row(-1) {
  if (view.cursor_known && shows(view.cursor_column, view.cursor_row)) {
    pen_column = view.cursor_column;
    pen_row = view.cursor_row;
  }
}

void frame_writer::clear_terminal() {
  if (!cleared) return;
  append_clear(&out);
  drew = true;
  pen_column = 0;
  pen_row = first_row;
  pen = {colour_default, colour_default, 0};
  for (cell_look& s : view.shown) s = terminal_blank;
  view.cleared_needed = false;
  view.notice_shown = false;
}

void frame_writer::begin_picture() {
  take_off_given_up(&out);
  const size_t from = out.size();
  const frame_view picture_view = {cleared,          !view.last_frame, view.last_frame,
                                   first_row,        rows,             view.cell_width,
                                   view.cell_height, view.rows};
  if (picture_layer().begin_frame(&out, picture_view)) {
    for (cell_look& s : view.shown) s.flags |= look_unknown;
  }
  after_picture(from);
}

void frame_writer::draw_text() {
  const display_state& d = display();
  const int columns = view.columns < text_columns ? view.columns : text_columns;
  for (int row = first_row; row < first_row + rows; ++row) {
    cell_part parts[text_columns];
    row_parts(&d.text_chars[row * text_columns], parts);
    for (int column = 0; column < columns; ++column) {
      cell_part part = parts[column];
      // A wide glyph that the terminal cannot hold whole shows as a blank.
      if (part == cell_part::left && column + 1 >= columns) part = cell_part::lone;
      cell_look look = look_of(column, row, part);
      cell_look& shown = view.shown[row * text_columns + column];
      if (part == cell_part::right) {
        shown = look;  // drawn with its left half
        continue;
      }
      bool changed = !(look == shown);
      if (part == cell_part::left) {
        cell_look right = look_of(column + 1, row, cell_part::right);
        changed = changed || !(right == view.shown[row * text_columns + column + 1]);
      }
      if (!changed) continue;
      shown = look;
      if (look.flags & look_untouched) continue;
      draw_cell(column, row, look);
    }
  }
}

void frame_writer::end_picture() {
  const size_t from = out.size();
  picture_layer().end_frame(&out);
  after_picture(from);
}

void frame_writer::draw_own_line() {
  const size_t from = out.size();
  append_own_line(&out, {view.columns, view.rows, cleared, view.last_frame});
  after_picture(from);
}

void frame_writer::place_cursor() {
  const display_state& d = display();
  const int cursor_column = d.cursor_column, cursor_row = d.cursor_row;
  const bool on_terminal = shows(cursor_column, cursor_row);
  const bool visible = d.cursor_visible != 0 && on_terminal;
  if (!drew && view.cursor_known && view.cursor_column == cursor_column &&
      view.cursor_row == cursor_row && view.cursor_visible == visible)
    return;
  if (drew && (pen.foreground != colour_default || pen.background != colour_default || pen.flags))
    out += pen_reset;
  if (on_terminal && (pen_row != cursor_row || pen_column != cursor_column))
    move_to(cursor_column, cursor_row);
  const bool surely_hidden = drew || (view.cursor_known && !view.cursor_visible);
  const bool surely_shown = !drew && view.cursor_known && view.cursor_visible;
  if (visible && !surely_shown) out += show_cursor;
  if (!visible && !surely_hidden) out += hide_cursor;
  view.cursor_column = cursor_column;
  view.cursor_row = cursor_row;
  view.cursor_visible = visible;
  view.cursor_known = true;
}

void frame_writer::hide_cursor_once() {
  if (drew) return;
  out += hide_cursor;
  drew = true;
}

void frame_writer::after_picture(size_t from) {
  if (out.size() == from) return;
  // Nothing drawn yet means nothing written yet: from is 0.
  if (!drew) out.insert(from, hide_cursor);
  drew = true;
  pen.flags = pen_unknown;
  pen_column = pen_row = -1;
}

void frame_writer::draw_cell(int column, int row, const cell_look& look) {
  hide_cursor_once();
  if (look.width == 2 && !surely_wide(utf8_code_point(look.glyph))) {
    // A glyph some terminals draw one column wide: its second column is
    // blanked first, so it is right whichever width the terminal takes.
    set_pen(look);
    move_to(column + 1, row);
    out += ' ';
    move_to(column, row);
    out += look.glyph;
    pen_column = pen_row = -1;
    return;
  }
  if (pen_row == row && pen_column < column && can_bridge_blanks(row, pen_column, column, pen)) {
    out.append(static_cast<size_t>(column - pen_column), ' ');
  } else if (pen_row != row || pen_column != column) {
    move_to(column, row);
  }
  // A space needs only the pen's background: the pen's foreground colour
  // does not show in it.
  if (!pen_draws_space(look, pen)) set_pen(look);
  out += look.glyph;
  pen_row = row;
  pen_column = column + look.width;
  if (pen_column >= view.columns) pen_column = pen_row = -1;  // wrap pending: unknown
}

void frame_writer::set_pen(const cell_look& look) {
  const uint8_t flags = look.flags & (look_blink | look_underline);
  if (pen.foreground == look.foreground && pen.background == look.background && pen.flags == flags)
    return;
  out += "\x1b[0";
  if (flags & look_blink) out += ";5";
  if (flags & look_underline) out += ";4";
  if (look.foreground != colour_default) append_colour(&out, look.foreground, 30);
  if (look.background != colour_default) append_colour(&out, look.background, 40);
  out += 'm';
  pen = {look.foreground, look.background, flags};
}

// Builds one frame: the terminal cleared when the frame is whole, the
// picture, the changed cells, the picture's end, then the cursor.
std::string build_frame() {
  if (view.columns < least_columns || view.rows < least_rows) return notice_frame();
  // The rows the terminal shows: all 25, or 24 of them following the cursor.
  const int rows = view.rows < text_lines ? view.rows : text_lines;
  const int first_row = rows < text_lines && display().cursor_row >= rows ? text_lines - rows : 0;
  if (first_row != view.first_row) {
    view.first_row = first_row;
    view.cleared_needed = true;
  }
  frame_writer frame(first_row, rows);
  frame.clear_terminal();
  frame.begin_picture();
  frame.draw_text();
  frame.end_picture();
  frame.draw_own_line();
  frame.place_cursor();
  return std::move(frame.out);
}

// True for a look that shows the picture: its pixels left standing, a block
// symbol of it, or a character on the picture's colour.
bool shows_picture(const cell_look& look) {
  return (look.flags & look_untouched) ||
         (look.background != colour_default && (look.background & colour_rgb));
}

// The removal last handed to the terminal.
std::string picture_removal;

// What takes the picture off the terminal as it now stands, for a way out
// that draws no last frame (a signal, a stop): what the method holds apart
// from the cells, then every cell that shows the picture erased in the
// terminal's own colours, run by run; the terminal cleared instead where
// the runs would not fit. Handed to the terminal when it changed.
void update_picture_removal() {
  std::string out = given_up_picture();
  if (picture_layer().take_off) picture_layer().take_off(&out);
  std::string cells;
  if (!view.notice_shown) {
    const int columns = view.columns < text_columns ? view.columns : text_columns;
    const int rows = view.rows < text_lines ? view.rows : text_lines;
    for (int row = view.first_row; row < view.first_row + rows && row < text_lines; ++row) {
      for (int column = 0; column < columns;) {
        const cell_look* shown = &view.shown[row * text_columns];
        if (!shows_picture(shown[column])) {
          ++column;
          continue;
        }
        int end = column;
        while (end < columns && shows_picture(shown[end])) ++end;
        char erase[24];
        append_move(&cells, column, row - view.first_row);
        std::snprintf(erase, sizeof erase, "\x1b[%dX", end - column);
        cells += erase;
        column = end;
      }
    }
  }
  if (!cells.empty()) {
    out += pen_reset;
    out += cells;
  }
  if (out.size() > static_cast<size_t>(picture_removal_bytes)) {
    out = given_up_picture();
    if (picture_layer().take_off) picture_layer().take_off(&out);
    out += pen_reset;
    out += "\x1b[2J";
  }
  if (out == picture_removal) return;
  picture_removal = out;
  terminal_set_picture_removal(picture_removal);
}

}  // namespace

void presenter_reset(int columns, int rows) {
  view.columns = columns > 0 ? columns : text_columns;
  view.rows = rows > 0 ? rows : text_lines;
  presenter_invalidate();
}

void presenter_resize(int columns, int rows) { presenter_reset(columns, rows); }

void presenter_set_cell_pixels(int width, int height) {
  view.cell_width = width > 0 ? width : default_cell_width;
  view.cell_height = height > 0 ? height : default_cell_height;
}

void presenter_cell_pixels(int* width, int* height) {
  *width = view.cell_width;
  *height = view.cell_height;
}

void presenter_forget_cursor() {
  view.cursor_known = false;
  view.child_drew = true;
}

void presenter_text_cleared() {
  if (!view.child_drew) return;
  view.child_drew = false;
  presenter_invalidate();
}

void presenter_invalidate() {
  view.cleared_needed = true;
  view.child_drew = false;
  view.cursor_known = false;
  view.notice_shown = false;
}

std::string presenter_frame() {
  std::string out = build_frame();
  update_picture_removal();
  return out;
}

const std::string& presenter_picture_removal() { return picture_removal; }

void presenter_set_own_line(std::string_view line) { set_own_line(line); }

bool presenter_picture_visible() { return current_picture().visible; }

std::string presenter_final_frame() {
  // Cleared in the terminal's colours, the blanks need no drawing.
  view.cleared_needed = true;
  view.last_frame = true;
  std::string out = build_frame();
  view.last_frame = false;
  update_picture_removal();
  return out;
}

int size_notice_lines(int columns, int rows, std::string lines[2]) {
  char first[80], second[80];
  const std::string whole = size_notice(columns, rows);
  if (static_cast<int>(whole.size()) <= columns) {
    lines[0] = whole;
    return 1;
  }
  if (columns >= 40) {
    std::snprintf(first, sizeof first, "tov: the screen needs %d x %d cells;", least_columns, least_rows);
    std::snprintf(second, sizeof second, "this one has %d x %d", columns, rows);
  } else {
    std::snprintf(first, sizeof first, "tov: needs %d x %d", least_columns, least_rows);
    std::snprintf(second, sizeof second, "has %d x %d", columns, rows);
  }
  const size_t width = columns > 0 ? static_cast<size_t>(columns) : 0;
  lines[0] = std::string(first).substr(0, width);
  lines[1] = std::string(second).substr(0, width);
  return rows >= 2 ? 2 : 1;
}

std::string size_notice(int columns, int rows) {
  char line[160];
  std::snprintf(line, sizeof line,
                "tov: the screen needs a terminal of at least %d x %d cells; this one has %d x %d",
                least_columns, least_rows, columns, rows);
  return line;
}

}  // namespace tov::machine
