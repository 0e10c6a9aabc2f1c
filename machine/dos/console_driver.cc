// The emulated console driver. A table-driven parser splits the printed
// bytes into characters, control codes and escape sequences (each state has
// a table of byte ranges with an action and the next state); complete
// control sequences are then looked up in a table by their final byte and
// private marker. Characters go into text memory at the cursor with the
// current attribute. Unknown sequences are swallowed whole, and so are the
// strings a started program may print (OSC, DCS, APC, PM, SOS: a window
// title, a sixel image, a kitty graphics command), up to a bounded length.
#include "machine/dos/console_driver.h"

#include <cstdint>

#include "machine/dos/dos_calls.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/sjis.h"
#include "machine/pc98/character_halves.h"
#include "machine/present/presenter.h"

namespace tov::machine {

namespace {

// States of the parser.
enum class parser_state : uint8_t {
  ground,               // plain text
  sjis_trail,           // a lead byte was seen; its trail byte comes next
  escape,               // after ESC
  escape_intermediate,  // ESC and intermediate bytes (20h-2Fh)
  csi_entry,            // after ESC [
  csi_param,            // parameters of a control sequence
  csi_intermediate,     // intermediate bytes of a control sequence
  csi_ignore,           // a malformed control sequence, up to its final byte
  string,               // inside an OSC, DCS, APC, PM or SOS string
  string_escape,        // an ESC inside a string: ST when a backslash follows
  stay,                 // in a transition: keep the state
};

constexpr int max_params = 16;


// The parser's working values: the pending lead byte, the parameters,
// the private marker and intermediate byte of the sequence being read.
struct parser_values {
  parser_state state;
  uint8_t lead;                // lead byte of a two-byte character
  int16_t params[max_params];  // -1: parameter not given
  int param_count;             // parameters started so far
  uint8_t marker;              // private marker (3Ch-3Fh), 0 when none
  uint8_t intermediate;        // last intermediate byte, 0 when none
  bool wrap_pending;           // a character filled column 80; the next one wraps
  int16_t saved_column;        // ESC [ s
  int16_t saved_row;
  long string_bytes;           // bytes of the string being swallowed
};

parser_values parser = {parser_state::ground, 0, {}, 0, 0, 0, false, 0, 0, 0};

// ---- Text memory -------------------------------------------------------

// Cell index of a column and row.
int cell_index(int column, int row) { return row * text_columns + column; }

// Marks the text layer changed for the presenter.
void touched() { ++display().text_generation; }

// Fills cells [first, last) of text memory with a blank in attribute attr.
void fill_cells(int first, int last, uint8_t attr) {
  display_state& d = display();
  for (int i = first; i < last; ++i) {
    d.text_chars[i] = 0x0020;
    d.text_attrs[i] = attr;
  }
  touched();
}

// Blanks the other half of a two-byte character that the cells from
// column to column + width - 1 of row cut in two, so that no half stays.
void break_pairs(int column, int row, int width) {
  display_state& d = display();
  uint16_t* chars = &d.text_chars[cell_index(0, row)];
  cell_part parts[text_columns];
  row_parts(chars, parts);
  if (parts[column] == cell_part::right) chars[column - 1] = 0x0020;
  int last = column + width - 1;
  if (parts[last] == cell_part::left) chars[last + 1] = 0x0020;
}

// Moves every line up by one; the bottom line becomes blank.
void scroll_up() {
  display_state& d = display();
  for (int i = 0; i < text_cells - text_columns; ++i) {
    d.text_chars[i] = d.text_chars[i + text_columns];
    d.text_attrs[i] = d.text_attrs[i + text_columns];
  }
  fill_cells(text_cells - text_columns, text_cells, attr_normal);
}

// Moves every line down by one; the top line becomes blank.
void scroll_down() {
  display_state& d = display();
  for (int i = text_cells - 1; i >= text_columns; --i) {
    d.text_chars[i] = d.text_chars[i - text_columns];
    d.text_attrs[i] = d.text_attrs[i - text_columns];
  }
  fill_cells(0, text_columns, attr_normal);
}

// ---- Cursor ------------------------------------------------------------

// Places the cursor, clamped to the screen.
void move_cursor(int column, int row) {
  display_state& d = display();
  d.cursor_column = static_cast<int16_t>(column < 0 ? 0 : column >= text_columns ? text_columns - 1 : column);
  d.cursor_row = static_cast<int16_t>(row < 0 ? 0 : row >= text_lines ? text_lines - 1 : row);
  parser.wrap_pending = false;
  touched();
}

// Line feed: the next line, scrolling at the bottom.
void line_feed() {
  display_state& d = display();
  if (d.cursor_row == text_lines - 1) scroll_up();
  else ++d.cursor_row;
  parser.wrap_pending = false;
  touched();
}

// Column 0 of the next line.
void new_line() {
  display().cursor_column = 0;
  line_feed();
}

// Writes one character (word) of width 1 or 2 at the cursor and advances.
// A character that would not fit on the line starts the next one.
void put_character(uint16_t word, int width) {
  display_state& d = display();
  if (parser.wrap_pending) new_line();
  if (d.cursor_column + width > text_columns) new_line();
  int column = d.cursor_column;
  break_pairs(column, d.cursor_row, width);
  for (int i = 0; i < width; ++i) {
    d.text_chars[cell_index(column + i, d.cursor_row)] = word;
    d.text_attrs[cell_index(column + i, d.cursor_row)] = d.current_attr;
  }
  if (column + width >= text_columns) {
    d.cursor_column = text_columns - 1;
    parser.wrap_pending = true;
  } else {
    d.cursor_column = static_cast<int16_t>(column + width);
  }
  touched();
}

// ---- Parser actions ----------------------------------------------------

using action = void (*)(uint8_t byte);

void dispatch(uint8_t byte);

// Does nothing with the byte.
void a_ignore(uint8_t) {}

// A control code in plain text: CR, LF, tab, backspace; the others do nothing.
void a_execute(uint8_t byte) {
  display_state& d = display();
  switch (byte) {
    case '\r':
      d.cursor_column = 0;
      parser.wrap_pending = false;
      touched();
      break;
    case '\n': new_line(); break;
    case '\t': {
      // Spaces up to the next multiple of 8, as DOS expands a tab.
      int spaces = 8 - (parser.wrap_pending ? 0 : d.cursor_column % 8);
      for (int i = 0; i < spaces; ++i) put_character(0x0020, 1);
      break;
    }
    case '\b':
      if (parser.wrap_pending) parser.wrap_pending = false;
      if (d.cursor_column > 0) --d.cursor_column;
      touched();
      break;
    default: break;
  }
}

// A one-byte character (ASCII, half-width katakana, other single bytes).
void a_print(uint8_t byte) { put_character(byte, 1); }

// The lead byte of a two-byte character, kept for its trail byte.
void a_lead(uint8_t byte) { parser.lead = byte; }

// The trail byte: the two-byte character goes into one cell (NEC's
// half-width specials) or two.
void a_double(uint8_t byte) {
  uint16_t sjis = static_cast<uint16_t>(parser.lead << 8 | byte);
  put_character(sjis_to_cell(sjis), is_half_width_special(sjis) ? 1 : 2);
}

// A byte that cannot follow the lead byte: the lead byte is dropped and the
// byte read again as plain text.
void a_bad_trail(uint8_t byte) { dispatch(byte); }

// Start of a sequence: clears the parameters.
void a_clear(uint8_t) {
  parser.param_count = 0;
  parser.marker = 0;
  parser.intermediate = 0;
  for (int16_t& p : parser.params) p = -1;
}

// An intermediate byte.
void a_collect(uint8_t byte) { parser.intermediate = byte; }

// A private marker (3Ch-3Fh) at the start of the parameters.
void a_marker(uint8_t byte) { parser.marker = byte; }

// A parameter digit or separator.
void a_param(uint8_t byte) {
  if (parser.param_count == 0) parser.param_count = 1;
  if (byte == ';') {
    if (parser.param_count < max_params) ++parser.param_count;
    return;
  }
  int16_t& p = parser.params[parser.param_count - 1];
  int value = (p < 0 ? 0 : p) * 10 + (byte - '0');
  p = static_cast<int16_t>(value > 9999 ? 9999 : value);
}

// ESC and a final byte: reverse index; the others are swallowed.
void a_esc_dispatch(uint8_t byte) {
  if (parser.intermediate != 0) return;
  if (byte == 'M') {
    display_state& d = display();
    parser.wrap_pending = false;
    if (d.cursor_row == 0) scroll_down();
    else --d.cursor_row;
    touched();
  }
}

void a_csi_dispatch(uint8_t byte);

// The start of a string (ESC ], P, _, ^ or X): its bytes are counted from 0.
void a_string_start(uint8_t) { parser.string_bytes = 0; }

// A byte of a string: swallowed; past the limit the string ends and the
// byte is read as plain text.
void a_string_byte(uint8_t byte) {
  if (parser.string_bytes < console_string_limit) {
    ++parser.string_bytes;
    return;
  }
  parser.state = parser_state::ground;
  dispatch(byte);
}

// An ESC inside a string followed by a byte other than the backslash of ST:
// the string ends there and a new escape sequence begins with that byte.
void a_string_new_escape(uint8_t byte) {
  a_clear(byte);
  dispatch(byte);
}

// ---- Transition tables -------------------------------------------------

// One transition: bytes first..last run the action and go to next.
struct transition {
  uint8_t first, last;
  action run;
  parser_state next;
};

// Bytes that mean the same in every state within a sequence.
#define TOV_SEQUENCE_CONTROLS                                 \
  {0x00, 0x17, a_execute, parser_state::stay},                \
      {0x18, 0x18, a_ignore, parser_state::ground},           \
      {0x19, 0x19, a_execute, parser_state::stay},            \
      {0x1A, 0x1A, a_ignore, parser_state::ground},           \
      {0x1B, 0x1B, a_clear, parser_state::escape},            \
      {0x1C, 0x1F, a_execute, parser_state::stay},            \
      {0x7F, 0x7F, a_ignore, parser_state::stay},             \
      {0x80, 0xFF, a_bad_trail, parser_state::ground}

constexpr transition ground_table[] = {
    {0x00, 0x1A, a_execute, parser_state::stay},
    {0x1B, 0x1B, a_clear, parser_state::escape},
    {0x1C, 0x1F, a_execute, parser_state::stay},
    {0x20, 0x7E, a_print, parser_state::stay},
    {0x7F, 0x7F, a_ignore, parser_state::stay},
    {0x80, 0x80, a_print, parser_state::stay},
    {0x81, 0x9F, a_lead, parser_state::sjis_trail},
    {0xA0, 0xDF, a_print, parser_state::stay},
    {0xE0, 0xFC, a_lead, parser_state::sjis_trail},
    {0xFD, 0xFF, a_print, parser_state::stay},
};

constexpr transition sjis_trail_table[] = {
    {0x00, 0x3F, a_bad_trail, parser_state::ground},
    {0x40, 0x7E, a_double, parser_state::ground},
    {0x7F, 0x7F, a_bad_trail, parser_state::ground},
    {0x80, 0xFC, a_double, parser_state::ground},
    {0xFD, 0xFF, a_bad_trail, parser_state::ground},
};

constexpr transition escape_table[] = {
    TOV_SEQUENCE_CONTROLS,
    {0x20, 0x2F, a_collect, parser_state::escape_intermediate},
    {0x5B, 0x5B, a_clear, parser_state::csi_entry},
    {0x5D, 0x5D, a_string_start, parser_state::string},  // OSC
    {0x50, 0x50, a_string_start, parser_state::string},  // DCS
    {0x5F, 0x5F, a_string_start, parser_state::string},  // APC
    {0x5E, 0x5E, a_string_start, parser_state::string},  // PM
    {0x58, 0x58, a_string_start, parser_state::string},  // SOS
    {0x30, 0x7E, a_esc_dispatch, parser_state::ground},
};

constexpr transition escape_intermediate_table[] = {
    TOV_SEQUENCE_CONTROLS,
    {0x20, 0x2F, a_collect, parser_state::stay},
    {0x30, 0x7E, a_ignore, parser_state::ground},
};

constexpr transition csi_entry_table[] = {
    TOV_SEQUENCE_CONTROLS,
    {0x20, 0x2F, a_collect, parser_state::csi_intermediate},
    {0x30, 0x39, a_param, parser_state::csi_param},
    {0x3A, 0x3A, a_ignore, parser_state::csi_ignore},
    {0x3B, 0x3B, a_param, parser_state::csi_param},
    {0x3C, 0x3F, a_marker, parser_state::csi_param},
    {0x40, 0x7E, a_csi_dispatch, parser_state::ground},
};

constexpr transition csi_param_table[] = {
    TOV_SEQUENCE_CONTROLS,
    {0x20, 0x2F, a_collect, parser_state::csi_intermediate},
    {0x30, 0x39, a_param, parser_state::stay},
    {0x3A, 0x3A, a_ignore, parser_state::csi_ignore},
    {0x3B, 0x3B, a_param, parser_state::stay},
    {0x3C, 0x3F, a_ignore, parser_state::csi_ignore},
    {0x40, 0x7E, a_csi_dispatch, parser_state::ground},
};

constexpr transition csi_intermediate_table[] = {
    TOV_SEQUENCE_CONTROLS,
    {0x20, 0x2F, a_collect, parser_state::stay},
    {0x30, 0x3F, a_ignore, parser_state::csi_ignore},
    {0x40, 0x7E, a_csi_dispatch, parser_state::ground},
};

constexpr transition csi_ignore_table[] = {
    TOV_SEQUENCE_CONTROLS,
    {0x20, 0x3F, a_ignore, parser_state::stay},
    {0x40, 0x7E, a_ignore, parser_state::ground},
};

#undef TOV_SEQUENCE_CONTROLS

// A string ends at BEL (as xterm ends an OSC), at ST (ESC and a backslash), or
// is cancelled by CAN or SUB; every other byte, CP932 or not, is its content.
constexpr transition string_table[] = {
    {0x07, 0x07, a_ignore, parser_state::ground},
    {0x18, 0x18, a_ignore, parser_state::ground},
    {0x1A, 0x1A, a_ignore, parser_state::ground},
    {0x1B, 0x1B, a_ignore, parser_state::string_escape},
    {0x00, 0xFF, a_string_byte, parser_state::stay},
};

constexpr transition string_escape_table[] = {
    {0x5C, 0x5C, a_ignore, parser_state::ground},
    {0x00, 0xFF, a_string_new_escape, parser_state::escape},
};

// The table of each state, in the order of parser_state.
struct state_table {
  const transition* begin;
  const transition* end;
};

template <size_t N>
constexpr state_table table_of(const transition (&t)[N]) {
  return {t, t + N};
}

constexpr state_table state_tables[] = {
    table_of(ground_table),           table_of(sjis_trail_table),
    table_of(escape_table),           table_of(escape_intermediate_table),
    table_of(csi_entry_table),        table_of(csi_param_table),
    table_of(csi_intermediate_table), table_of(csi_ignore_table),
    table_of(string_table),           table_of(string_escape_table),
};

// Runs one byte through the tables: the first range that holds the byte
// gives the action and the next state.
void dispatch(uint8_t byte) {
  const state_table& table = state_tables[static_cast<int>(parser.state)];
  for (const transition* t = table.begin; t != table.end; ++t) {
    if (byte < t->first || byte > t->last) continue;
    if (t->next != parser_state::stay) parser.state = t->next;
    t->run(byte);
    return;
  }
}

// ---- Control sequences -------------------------------------------------

// Parameter i, or fallback when it is missing (or 0 where 0 means the default).
int param(int i, int fallback) {
  int16_t p = i < parser.param_count ? parser.params[i] : -1;
  return p < 0 ? fallback : p;
}

// At least one: counts and positions where 0 stands for 1.
int count_param(int i) {
  int p = param(i, 1);
  return p == 0 ? 1 : p;
}

// ESC [ line ; column H: cursor placement, 1-based.
void csi_position(uint8_t) { move_cursor(count_param(1) - 1, count_param(0) - 1); }

// ESC [ n A, B, C, D: cursor up, down, right, left.
void csi_up(uint8_t) {
  const display_state& d = display();
  move_cursor(d.cursor_column, d.cursor_row - count_param(0));
}
void csi_down(uint8_t) {
  const display_state& d = display();
  move_cursor(d.cursor_column, d.cursor_row + count_param(0));
}
void csi_right(uint8_t) {
  const display_state& d = display();
  move_cursor(d.cursor_column + count_param(0), d.cursor_row);
}
void csi_left(uint8_t) {
  const display_state& d = display();
  move_cursor(d.cursor_column - count_param(0), d.cursor_row);
}

// ESC [ n K: erase to the end of the line (0), from its start (1), all of it (2).
void csi_erase_line(uint8_t) {
  const display_state& d = display();
  int line = cell_index(0, d.cursor_row);
  int here = cell_index(d.cursor_column, d.cursor_row);
  switch (param(0, 0)) {
    case 0: break_pairs(d.cursor_column, d.cursor_row, 1); fill_cells(here, line + text_columns, d.current_attr); break;
    case 1: break_pairs(d.cursor_column, d.cursor_row, 1); fill_cells(line, here + 1, d.current_attr); break;
    case 2: fill_cells(line, line + text_columns, d.current_attr); break;
    default: break;
  }
}

// ESC [ n J: erase to the end of the screen (0), from its start (1), all of
// it with the cursor to the top left (2).
void csi_erase_screen(uint8_t) {
  const display_state& d = display();
  int here = cell_index(d.cursor_column, d.cursor_row);
  switch (param(0, 0)) {
    case 0: break_pairs(d.cursor_column, d.cursor_row, 1); fill_cells(here, text_cells, d.current_attr); break;
    case 1: break_pairs(d.cursor_column, d.cursor_row, 1); fill_cells(0, here + 1, d.current_attr); break;
    case 2:
      fill_cells(0, text_cells, d.current_attr);
      move_cursor(0, 0);
      break;
    default: break;
  }
}

// The attribute colour bits (G R B in bits 7..5) of an ANSI colour digit
// (1 red, 2 green, 4 blue).
uint8_t colour_bits(int digit) {
  return static_cast<uint8_t>((digit & 1 ? 0x40 : 0) | (digit & 2 ? 0x80 : 0) | (digit & 4 ? 0x20 : 0));
}

// ESC [ n ; ... m: 0 white normal; 30-37 a colour with reverse off; 40-47
// the same colour with reverse on; 4 underline, 5 blink, 7 reverse,
// 8 secret.
void csi_attributes(uint8_t) {
  display_state& d = display();
  int count = parser.param_count == 0 ? 1 : parser.param_count;
  uint8_t attr = d.current_attr;
  for (int i = 0; i < count; ++i) {
    int p = param(i, 0);
    if (p == 0) {
      attr = attr_normal;
    } else if (p >= 30 && p <= 37) {
      attr = static_cast<uint8_t>((attr & ~(attr_colour_mask | attr_reverse)) | colour_bits(p - 30));
    } else if (p >= 40 && p <= 47) {
      attr = static_cast<uint8_t>((attr & ~attr_colour_mask) | colour_bits(p - 40) | attr_reverse);
    } else if (p == 4) {
      attr |= attr_underline;
    } else if (p == 5) {
      attr |= attr_blink;
    } else if (p == 7) {
      attr |= attr_reverse;
    } else if (p == 8) {
      attr = static_cast<uint8_t>(attr & ~attr_shown);
    }
  }
  d.current_attr = attr;
}

// ESC [ > n h / l: NEC's modes. 5: cursor hidden (h) or shown (l);
// 1: function-key line hidden (h) or shown (l).
void csi_nec_mode(uint8_t final) {
  display_state& d = display();
  uint8_t set = final == 'h';
  for (int i = 0; i < (parser.param_count == 0 ? 1 : parser.param_count); ++i) {
    int p = param(i, 0);
    if (p == 5) d.cursor_visible = !set;
    else if (p == 1) d.function_line_visible = !set;
  }
  touched();
}

// ESC [ ? 25 h / l: cursor shown (h) or hidden (l).
void csi_dec_mode(uint8_t final) {
  display_state& d = display();
  for (int i = 0; i < parser.param_count; ++i)
    if (param(i, 0) == 25) d.cursor_visible = final == 'h';
  touched();
}

// ESC [ s and ESC [ u: save and restore the cursor position.
void csi_save(uint8_t) {
  parser.saved_column = display().cursor_column;
  parser.saved_row = display().cursor_row;
}
void csi_restore(uint8_t) { move_cursor(parser.saved_column, parser.saved_row); }

// One control sequence: its final byte and private marker.
struct sequence {
  uint8_t final;
  uint8_t marker;
  action run;
};

// The sequences the console knows, sorted by final byte and marker.
constexpr sequence sequences[] = {
    {'A', 0, csi_up},           {'B', 0, csi_down},         {'C', 0, csi_right},
    {'D', 0, csi_left},         {'H', 0, csi_position},     {'J', 0, csi_erase_screen},
    {'K', 0, csi_erase_line},   {'f', 0, csi_position},     {'h', '>', csi_nec_mode},
    {'h', '?', csi_dec_mode},   {'l', '>', csi_nec_mode},   {'l', '?', csi_dec_mode},
    {'m', 0, csi_attributes},   {'s', 0, csi_save},         {'u', 0, csi_restore},
};

// A complete control sequence: looked up and run; unknown ones do nothing.
void a_csi_dispatch(uint8_t byte) {
  if (parser.intermediate != 0) return;
  for (const sequence& s : sequences) {
    if (s.final == byte && s.marker == parser.marker) {
      s.run(byte);
      return;
    }
  }
}

}  // namespace

// Runs each byte through the parser.
void console_write(std::string_view bytes) {
  for (char c : bytes) dispatch(static_cast<uint8_t>(c));
}

// Start state of the console.
void console_reset() {
  parser = {parser_state::ground, 0, {}, 0, 0, 0, false, 0, 0, 0};
  display_state& d = display();
  d.cursor_column = 0;
  d.cursor_row = 0;
  d.cursor_visible = 1;
  d.current_attr = attr_normal;
  d.function_line_visible = 1;
  touched();
}

// INT DCh: CL=10h AH=03h places the cursor at column DL, line DH.
int console_service(const regs* in, regs* out) {
  if (in->h.cl == 0x10 && in->h.ah == 0x03) {
    display_state& d = display();
    if (in->h.dl < text_columns) d.cursor_column = in->h.dl;
    if (in->h.dh < text_lines) d.cursor_row = in->h.dh;
    parser.wrap_pending = false;
    ++d.text_generation;
    presenter_text_cleared();  // the system places the cursor so after a direct text clear
  }
  return out->x.ax;
}

}  // namespace tov::machine
