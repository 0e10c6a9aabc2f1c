// The picture drawn in the text cells with Unicode block elements in true
// colour: each blank cell shows the picture's cell (a block glyph with its
// two colours); a character stands in its colour on the cell's background
// colour. The cells are worked out once per new picture.
#include <array>
#include <string>

#include "machine/pc98/display_state.h"
#include "machine/present/block_symbols.h"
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

// Before the text: the cells made again for a new picture. Nothing is
// placed: the cells themselves show it.
bool symbols_begin(std::string*, const frame_view& view) {
  const shown_picture& picture = current_picture();
  symbols.visible = picture.visible && view.picture_may_show;
  if (picture.visible && symbols.made_serial != picture.serial) {
    encode_block_picture(picture, symbols.cells.data());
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
