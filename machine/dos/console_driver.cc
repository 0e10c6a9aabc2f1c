// The emulated console driver. The escape-sequence tokenizer splits the
// printed bytes into characters, control codes and escape sequences;
// complete control sequences are then looked up in a table by their final
// byte and private marker. Characters go into text memory at the cursor
// with the current attribute, a Shift-JIS lead byte waiting for its trail
// byte. Unknown sequences are swallowed whole, and so are the strings a
// started program may print (OSC, DCS, APC, PM, SOS: a window title, a
// sixel image, a kitty graphics command), up to a bounded length.
#include "machine/dos/console_driver.h"

#include <cstdint>

#include "machine/dos/dos_calls.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/sjis.h"
#include "machine/pc98/character_halves.h"
#include "machine/present/presenter.h"
#include "machine/terminal/escape_tokenizer.h"

namespace tov::machine {

namespace {

// How the console reads: as a terminal reads what is printed, every string
// kind swallowed up to console_string_limit, sequences of any length, at
// most 16 parameters, each at most 9999.
constexpr escape_options console_reading = {
    escape_stream::output, false, every_string, 0, console_string_limit, 9999, 16,
};

// The console's working values: the tokenizer, the pending lead byte, the
// wrap and the saved cursor.
struct console_values {
  escape_tokenizer tokens;     // the printed bytes read so far
  uint8_t lead;                // lead byte of a two-byte character, 0 when none
  bool wrap_pending;           // a character filled column 80; the next one wraps
  int16_t saved_column;        // ESC [ s
  int16_t saved_row;
};

// The console's start values: plain text, no lead byte, no wrap.
console_values start_values() {
  console_values values{};
  escape_start(values.tokens, console_reading);
  return values;
}

console_values parser = start_values();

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

// ---- Characters and control codes ------------------------------------

// A control code: CR, LF, tab, backspace; the others do nothing.
void execute(uint8_t byte) {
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

// A byte of text: a one-byte character (ASCII, half-width katakana, other
// single bytes), the lead byte of a two-byte character, kept, or its trail
// byte: the two-byte character goes into one cell (NEC's half-width
// specials) or two. A byte that cannot follow a lead byte drops it and
// stands for itself.
void print(uint8_t byte) {
  if (parser.lead != 0) {
    const uint8_t lead = parser.lead;
    parser.lead = 0;
    if (is_sjis_trail(byte)) {
      uint16_t sjis = static_cast<uint16_t>(lead << 8 | byte);
      put_character(sjis_to_cell(sjis), is_half_width_special(sjis) ? 1 : 2);
      return;
    }
  }
  if (is_sjis_lead(byte)) parser.lead = byte;
  else put_character(byte, 1);
}

// ESC and a final byte: reverse index; the others are swallowed.
void esc_dispatch(const escape_tokenizer& t) {
  if (t.intermediate_count != 0 || t.final != 'M') return;
  display_state& d = display();
  parser.wrap_pending = false;
  if (d.cursor_row == 0) scroll_down();
  else --d.cursor_row;
  touched();
}

void csi_dispatch(const escape_tokenizer& t);

// Runs a token; the text memory changes only by characters, controls and
// the sequences the console knows.
void run_token(token_kind kind, const escape_tokenizer& t) {
  if (kind != token_kind::text) parser.lead = 0;  // a lead byte needs its trail at once
  switch (kind) {
    case token_kind::text: print(t.byte); break;
    case token_kind::control: execute(t.byte); break;
    case token_kind::escape: esc_dispatch(t); break;
    case token_kind::csi: csi_dispatch(t); break;
    default: break;  // strings, broken sequences; none while one is read
  }
}

// Reads one printed byte; a byte that ended a sequence without being part
// of it is read again.
void read_byte(uint8_t byte) {
  escape_tokenizer& t = parser.tokens;
  do run_token(escape_read(t, byte), t);
  while (!t.taken);
}

// ---- Control sequences -------------------------------------------------

// Parameter i, or fallback when it is missing (or 0 where 0 means the default).
int param(int i, int fallback) {
  uint32_t value = 0;
  parameter_value(parser.tokens.parameters, i, 0, static_cast<uint32_t>(fallback), &value);
  return static_cast<int>(value);
}

// Parameters given, 0 when there are none.
int param_count() { return parser.tokens.parameters.count; }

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
  int count = param_count() == 0 ? 1 : param_count();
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
  for (int i = 0; i < (param_count() == 0 ? 1 : param_count()); ++i) {
    int p = param(i, 0);
    if (p == 5) d.cursor_visible = !set;
    else if (p == 1) d.function_line_visible = !set;
  }
  touched();
}

// ESC [ ? 25 h / l: cursor shown (h) or hidden (l).
void csi_dec_mode(uint8_t final) {
  display_state& d = display();
  for (int i = 0; i < param_count(); ++i)
    if (param(i, 0) == 25) d.cursor_visible = final == 'h';
  touched();
}

// ESC [ s and ESC [ u: save and restore the cursor position.
void csi_save(uint8_t) {
  parser.saved_column = display().cursor_column;
  parser.saved_row = display().cursor_row;
}
void csi_restore(uint8_t) { move_cursor(parser.saved_column, parser.saved_row); }

// What a control sequence does, given its final byte.
using action = void (*)(uint8_t final);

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

// A complete control sequence: looked up and run; unknown ones do nothing,
// and so do those with intermediate bytes, sub-parameters or a private
// marker after the first parameter byte.
void csi_dispatch(const escape_tokenizer& t) {
  if (t.intermediate_count != 0 || !parameters_plain(t.parameters)) return;
  for (const sequence& s : sequences) {
    if (s.final == t.final && s.marker == t.marker) {
      s.run(t.final);
      return;
    }
  }
}

}  // namespace

// Runs each byte through the parser.
void console_write(std::string_view bytes) {
  for (char c : bytes) read_byte(static_cast<uint8_t>(c));
}

// Start state of the console.
void console_reset() {
  parser = start_values();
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
