// The line input field: drawn as an empty bracketed field at the cursor,
// then filled key by key with backspace editing at its end.
#include "screens/line_input.h"

#include <cstdio>
#include <cstring>

#include "platform/keyboard.h"

namespace tov {

namespace {

// Widths of a field; the working text holds max_width characters and the
// terminating NUL.
constexpr int16_t min_width = 1;
constexpr int16_t max_width = 81;

// Moves the cursor one column left.
void cursor_left() { std::printf("\x1b[1D"); }

}  // namespace

void line_input(char* out, int16_t width) {
  char text[max_width + 1];
  int16_t pos = 0;
  // A width outside the field's range would write outside the text.
  if (width < min_width) width = min_width;
  if (width > max_width) width = max_width;

  std::printf("[");
  for (int16_t i = 0; i < width; ++i) std::printf(" ");
  std::printf("]");
  for (int16_t i = 0; i < width + 1; ++i) cursor_left();

  for (;;) {
    int c = read_key(1) & 0xFF;
    if (c >= 128 && c <= 159) {  // a key code
      if (c == KEY_LEFT || c == KEY_BS) {
        if (pos == 0) continue;
        if (pos != width) cursor_left();
        std::printf(" ");
        cursor_left();
        --pos;
      } else if (c == KEY_HELP) {
        std::strcpy(text, "H");
        pos = 1;
        break;
      }
      continue;
    }
    if (c == 13) break;  // RETURN
    if (c == 0) continue;
    if (pos + 1 > width) --pos;  // full: the character replaces the last one
    text[pos] = static_cast<char>(c);
    std::printf("%c", c);
    ++pos;
    if (pos >= width) cursor_left();  // stay on the last cell, not the bracket
  }
  text[pos] = 0;
  std::memcpy(out, text, static_cast<size_t>(pos) + 1);
}

}  // namespace tov
