// The picture as a sixel image at the top left. Text drawn over a sixel
// replaces its pixels, so the image is drawn first and the text cells after
// it; blank cells are left alone and keep the image's pixels. The image is
// drawn again when a cell that text had covered becomes blank.
#include <array>
#include <string>

#include "machine/pc98/display_state.h"
#include "machine/pc98/text_memory.h"
#include "machine/present/picture_methods.h"
#include "machine/present/picture_pixels.h"
#include "machine/present/presenter.h"
#include "machine/present/text_cells.h"

namespace tov::machine {

namespace {

// What the terminal shows of the image.
struct sixel_state {
  bool drawn;                 // the image is on the screen
  uint32_t drawn_serial;      // the picture it shows
  std::array<bool, text_cells> covered;  // cells text has drawn over since
};

sixel_state sixel = {false, 0, {}};

// Which cells the presenter draws something in (a character, a reversed
// cell) rather than leaving the picture's pixels.
void text_cells_covered(std::array<bool, text_cells>* covered) {
  const display_state& d = display();
  for (int row = 0; row < text_lines; ++row) {
    cell_part parts[text_columns];
    row_parts(&d.text_chars[row * text_columns], parts);
    for (int column = 0; column < text_columns; ++column) {
      const int i = row * text_columns + column;
      (*covered)[i] = text_covers_cell(i, parts[column]);
    }
  }
}

// Appends the image at the top left: sixel scrolling off while it is drawn,
// so that an image reaching the last line does not scroll the screen.
void draw(std::string* out) {
  int width, height;
  presenter_cell_pixels(&width, &height);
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
