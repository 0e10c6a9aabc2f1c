// Fuzz target: the console driver's byte stream. The input is what the
// system might print. After any bytes the cursor must stand within the
// 80 x 25 screen, no cell may hold half of a two-byte character whose other
// half is gone, and the same bytes printed in two parts (cut anywhere: a
// sequence or a two-byte character split between two writes) must leave
// the same screen as printed at once.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "machine/dos/console_driver.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/character_halves.h"

namespace {

namespace m = tov::machine;

// What the console leaves: text memory, cursor, attribute, switches.
struct console_picture {
  uint16_t chars[m::text_cells];
  uint8_t attrs[m::text_cells];
  int16_t column, row;
  uint8_t cursor_visible, current_attr, function_line_visible;
};

console_picture picture() {
  const m::display_state& d = m::display();
  console_picture p;
  std::memcpy(p.chars, d.text_chars, sizeof p.chars);
  std::memcpy(p.attrs, d.text_attrs, sizeof p.attrs);
  p.column = d.cursor_column;
  p.row = d.cursor_row;
  p.cursor_visible = d.cursor_visible;
  p.current_attr = d.current_attr;
  p.function_line_visible = d.function_line_visible;
  return p;
}

bool same(const console_picture& a, const console_picture& b) {
  return std::memcmp(a.chars, b.chars, sizeof a.chars) == 0 &&
         std::memcmp(a.attrs, b.attrs, sizeof a.attrs) == 0 && a.column == b.column &&
         a.row == b.row && a.cursor_visible == b.cursor_visible &&
         a.current_attr == b.current_attr && a.function_line_visible == b.function_line_visible;
}

// The invariants of the screen after any output.
void check_screen() {
  const m::display_state& d = m::display();
  TOV_FUZZ_CHECK(d.cursor_column >= 0 && d.cursor_column < m::text_columns);
  TOV_FUZZ_CHECK(d.cursor_row >= 0 && d.cursor_row < m::text_lines);
  for (int r = 0; r < m::text_lines; ++r) {
    m::cell_part parts[m::text_columns];
    m::row_parts(&d.text_chars[r * m::text_columns], parts);
    for (m::cell_part part : parts) TOV_FUZZ_CHECK(part != m::cell_part::lone);
  }
}

// A blank screen and a console in its start state.
void fresh_console() {
  m::reset_display(true);
  m::console_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    m::use_private_display();
    started = true;
  }
  if (size == 0) return 0;
  const size_t cut = data[0] % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t at = cut < bytes.size() ? cut : bytes.size();

  fresh_console();
  m::console_write(bytes);
  check_screen();
  const console_picture whole = picture();

  fresh_console();
  m::console_write(bytes.substr(0, at));
  check_screen();
  m::console_write(bytes.substr(at));
  check_screen();
  TOV_FUZZ_CHECK(same(whole, picture()));
  return 0;
}
