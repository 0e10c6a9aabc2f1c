// The picture as a sixel image at the top left. Text drawn over a sixel
// replaces its pixels, so the image is drawn first and the text cells after
// it; blank cells are left alone and keep the image's pixels. The image is
// drawn again when a cell that text had covered becomes blank.
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "machine/codepage.h"
#include "machine/display_state.h"
#include "machine/picture_choice.h"
#include "machine/picture_pixels.h"
#include "machine/text_memory.h"

namespace tov::machine {

namespace {

// What the terminal shows of the image.
struct sixel_state {
  bool drawn;                 // the image is on the screen
  uint32_t drawn_serial;      // the picture it shows
  std::array<bool, text_cells> covered;  // cells text has drawn over since
};

sixel_state sixel = {false, 0, {}};

// Whether the presenter draws something in the cell (a character, a reversed
// or underlined cell) rather than leaving the picture's pixels.
void text_cells_covered(std::array<bool, text_cells>* covered) {
  const display_state& d = display();
  for (int row = 0; row < text_lines; ++row) {
    cell_part parts[text_columns];
    row_parts(&d.text_chars[row * text_columns], parts);
    for (int column = 0; column < text_columns; ++column) {
      int i = row * text_columns + column;
      uint16_t word = d.text_chars[i];
      uint8_t attr = d.text_attrs[i];
      bool cover = false;
      if (d.text_display_on && (attr & attr_shown)) {
        uint8_t byte = static_cast<uint8_t>(word);
        bool glyph = parts[column] == cell_part::right || parts[column] == cell_part::left ||
                     (parts[column] == cell_part::single &&
                      (is_double_byte_cell(word) || (byte > 0x20 && byte != 0x7F)));
        cover = glyph || (attr & (attr_reverse | attr_underline));
      }
      (*covered)[i] = cover;
    }
  }
}

// The terminal's cell size in pixels, or 8 x 16 where it does not say.
void cell_size(int* width, int* height) {
  *width = 8;
  *height = 16;
  struct winsize ws {};
  if (ioctl(1, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
  if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row) {
    *width = ws.ws_xpixel / ws.ws_col;
    *height = ws.ws_ypixel / ws.ws_row;
  }
}

// Appends the image at the top left: sixel scrolling off while it is drawn,
// so that an image reaching the last line does not scroll the screen.
void draw(std::string* out) {
  int width, height;
  cell_size(&width, &height);
  *out += "\x1b[?80h\x1b[1;1H";
  *out += picture_print(CHAFA_PIXEL_MODE_SIXELS, width, height);
  *out += "\x1b[?80l";
}

// Before the text: the image drawn when it is new, was cleared, or lost
// pixels under text that is gone; removed (screen cleared) when hidden.
bool sixel_begin(std::string* out, bool cleared) {
  const shown_picture& picture = current_picture();
  if (!picture.visible) {
    if (!sixel.drawn) return false;
    sixel.drawn = false;
    if (!cleared) *out += "\x1b[2J";
    return true;
  }
  std::array<bool, text_cells> now;
  text_cells_covered(&now);
  bool uncovered = false;
  for (int i = 0; i < text_cells && !uncovered; ++i) uncovered = sixel.covered[i] && !now[i];
  if (sixel.drawn && !cleared && sixel.drawn_serial == picture.serial && !uncovered) {
    for (int i = 0; i < text_cells; ++i) sixel.covered[i] = sixel.covered[i] || now[i];
    return false;
  }
  draw(out);
  sixel.drawn = true;
  sixel.drawn_serial = picture.serial;
  sixel.covered = now;
  return true;
}

// A blank cell keeps the image's pixels; while there is no image, the
// terminal's background.
blank_look sixel_blank(int, int, picture_cell*) {
  return sixel.drawn ? blank_look::untouched : blank_look::terminal;
}

// Nothing after the text.
void sixel_end(std::string*) {}

// A fresh terminal: no image on it.
void sixel_reset() { sixel = {false, 0, {}}; }

}  // namespace

const picture_method sixel_picture = {"sixel", sixel_begin, sixel_blank, sixel_end, nullptr,
                                      sixel_reset};

}  // namespace tov::machine
