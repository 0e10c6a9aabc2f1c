// The picture drawn in the text cells with Unicode block elements in true
// colour: each blank cell shows the picture's cell (a block glyph with its
// two colours); a character stands in its colour on the cell's background
// colour. The cells are worked out once per new picture.
#include <array>
#include <cstring>
#include <string>

#include "machine/pc98/display_state.h"
#include "machine/present/picture_methods.h"
#include "machine/present/picture_pixels.h"

namespace tov::machine {

namespace {

// The picture's cells and the picture they were made from.
struct symbol_state {
  bool visible;            // the picture shows in this frame
  uint32_t made_serial;    // the picture the cells show; 0 none
  std::array<picture_cell, text_cells> cells;
};

symbol_state symbols = {false, 0, {}};

// A chafa colour (0xRRGGBB, or negative for none) as a presenter colour.
uint32_t rgb_of(gint colour, gint otherwise) {
  if (colour < 0) colour = otherwise;
  if (colour < 0) return colour_black;
  return colour_rgb | (static_cast<uint32_t>(colour) & 0xFFFFFF);
}

// Encodes one code point as UTF-8 into glyph (8 bytes).
void utf8_of(gunichar c, char* glyph) {
  gint n = g_unichar_to_utf8(c, glyph);
  if (n <= 0 || n > 7) n = 0;
  glyph[n] = '\0';
  if (n == 0) std::strcpy(glyph, " ");
}

// Works the picture's cells out from a symbol canvas.
void make_cells() {
  ChafaCanvas* canvas = picture_canvas(CHAFA_PIXEL_MODE_SYMBOLS, 8, 16);
  for (int row = 0; row < text_lines; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      picture_cell& cell = symbols.cells[row * text_columns + column];
      utf8_of(chafa_canvas_get_char_at(canvas, column, row), cell.glyph);
      gint fg = -1, bg = -1;
      chafa_canvas_get_colors_at(canvas, column, row, &fg, &bg);
      cell.foreground = rgb_of(fg, bg);
      cell.background = rgb_of(bg, fg);
    }
  }
  chafa_canvas_unref(canvas);
}

// Before the text: the cells made again for a new picture. Nothing is
// placed: the cells themselves show it.
bool symbols_begin(std::string*, const frame_view& view) {
  const shown_picture& picture = current_picture();
  symbols.visible = picture.visible && view.pictures;
  if (picture.visible && symbols.made_serial != picture.serial) {
    make_cells();
    symbols.made_serial = picture.serial;
  }
  return false;
}

// A blank cell shows the picture's cell, or black while there is no
// picture.
blank_look symbols_blank(int column, int row, picture_cell* look) {
  if (!symbols.visible) return blank_look::plain;
  *look = symbols.cells[row * text_columns + column];
  return blank_look::glyph;
}

// Nothing after the text.
void symbols_end(std::string*) {}

// The background a character stands on: the picture's cell background.
uint32_t symbols_text_background(int column, int row) {
  if (!symbols.visible) return colour_black;
  return symbols.cells[row * text_columns + column].background;
}

// A fresh terminal: no cells made.
void symbols_reset() { symbols.visible = false; symbols.made_serial = 0; }

}  // namespace

const picture_method symbol_picture = {"symbols",   symbols_begin,           symbols_blank,
                                       symbols_end, symbols_text_background, symbols_reset};

}  // namespace tov::machine
