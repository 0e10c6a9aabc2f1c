// The line input field: drawn as an empty bracketed field at the cursor,
// then filled key by key with backspace editing at its end. A two-byte
// character is taken whole: its two bytes are one character of two cells,
// stored, drawn and erased together. A control byte (Esc, Tab, every other
// byte below 20h, DEL) is no text: only the editing keys act on the field.
#include "screens/line_input.h"

#include <cstdio>
#include <cstring>

#include "platform/keyboard.h"
#include "shared/text_bytes.h"

namespace tov {

namespace {

// Widths of a field; the working text holds max_width characters and the
// terminating NUL.
constexpr int16_t min_width = 1;
constexpr int16_t max_width = 81;

// Moves the cursor n columns left.
void cursor_left(int n = 1) {
  for (int i = 0; i < n; ++i) std::printf("\x1b[1D");
}

// A key as the field takes it: a key code, or a character of one or two
// bytes.
struct field_key {
  int code;          // the key code (128..159) or the first byte of a character
  bool is_key_code;  // a key code, not a character
  char bytes[2];     // the character's bytes
  int size;          // 1 or 2
};

// Reads the next key. A byte of typed text that starts a two-byte character
// takes the next key as its second byte; should that not be typed text, the
// first byte is dropped and the key is the one that came.
field_key next_key() {
  for (;;) {
    bool text = false;
    const int c = read_typed_key(&text) & 0xFF;
    field_key key{c, !text && c >= 128 && c <= 159, {static_cast<char>(c), 0}, 1};
    if (!text || !is_lead_byte(key.bytes[0])) return key;
    bool trail_text = false;
    const int trail = read_typed_key(&trail_text) & 0xFF;
    if (trail_text) {
      key.bytes[1] = static_cast<char>(trail);
      key.size = 2;
      return key;
    }
    return {trail, trail >= 128 && trail <= 159, {static_cast<char>(trail), 0}, 1};
  }
}

// The size of the last character of the first pos bytes of text.
int last_character_size(const char* text, int pos) {
  int k = 0;
  int size = 0;
  while (k < pos) {
    size = is_lead_byte(text[k]) && k + 1 < pos ? 2 : 1;
    k += size;
  }
  return size;
}

// The cell the cursor stands on: the next to type into, or the last one of
// a full field.
int cursor_cell(int pos, int width) { return pos < width ? pos : width - 1; }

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
  cursor_left(width + 1);

  for (;;) {
    const field_key key = next_key();
    const int c = key.code;
    if (key.is_key_code) {
      if (c == KEY_LEFT || c == KEY_BS) {
        if (pos == 0) continue;
        // The last character goes whole, one cell or two; the cursor ends
        // on its first cell.
        const int size = last_character_size(text, pos);
        cursor_left(cursor_cell(pos, width) - (pos - size));
        for (int i = 0; i < size; ++i) std::printf(" ");
        cursor_left(size);
        pos = static_cast<int16_t>(pos - size);
      } else if (c == KEY_HELP) {
        std::strcpy(text, "H");
        pos = 1;
        break;
      }
      continue;
    }
    if (c == 13 && key.size == 1) break;  // RETURN
    // Esc and the other control keys would land in a name as bytes no one
    // sees (a file named ESC): they are passed over, as NUL always was.
    if (key.size == 1 && is_control_byte(key.bytes[0])) continue;
    if (key.size > width) continue;  // a two-byte character never fits a field of one cell
    // A full field: the character replaces the last ones, as many as it
    // needs room for; cells they leave over are blanked.
    const int old_pos = pos;
    while (pos + key.size > width) pos = static_cast<int16_t>(pos - last_character_size(text, pos));
    cursor_left(cursor_cell(old_pos, width) - pos);
    std::memcpy(text + pos, key.bytes, static_cast<size_t>(key.size));
    std::fwrite(key.bytes, 1, static_cast<size_t>(key.size), stdout);
    pos = static_cast<int16_t>(pos + key.size);
    const int blanks = old_pos - pos;
    for (int i = 0; i < blanks; ++i) std::printf(" ");
    if (blanks > 0) cursor_left(blanks);
    if (pos >= width) cursor_left();  // stay on the last cell, not the bracket
  }
  text[pos] = 0;
  std::memcpy(out, text, static_cast<size_t>(pos) + 1);
}

}  // namespace tov
