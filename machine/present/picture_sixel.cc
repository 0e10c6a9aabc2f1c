// The picture as a sixel image at the top left, at the terminal's cell size
// and in exactly the picture's colours, or, where the loader left it in full
// colour, dithered into up to 256 registers chosen for it. Text drawn over
// a sixel replaces its pixels, so the image is drawn first and the text
// cells after it; blank
// cells are left alone and keep the image's pixels, and a character stands
// on the mean colour of the picture under its cell. The image is drawn
// again when a cell that text had covered becomes blank; its bytes are kept,
// so drawing it again costs no encoding. On a terminal that draws no band
// of six pixel rows starting below the top of its last text row (xterm:
// the last ten pixel rows of a window of 16-pixel cells stay empty), the
// image stops above the terminal's last row when the picture reaches it,
// and that row's cells show the picture as block symbols.
#include <array>
#include <string>
#include <vector>

#include "machine/pc98/display_state.h"
#include "machine/pc98/character_halves.h"
#include "machine/present/picture_methods.h"
#include "machine/present/block_symbols.h"
#include "machine/present/picture_pixels.h"
#include "machine/present/sixel_dither.h"
#include "machine/present/sixel_encoder.h"
#include "machine/present/sixel_palette.h"
#include "machine/present/cell_glyphs.h"

namespace tov::machine {

namespace {

// The encoded image and what it was made for.
struct sixel_image {
  uint32_t serial = 0;  // the picture; 0 none
  int first_row = 0, rows = 0, cell_width = 0, cell_height = 0;
  std::string bytes;
};

// The row of cells drawn as block symbols below the image, and the picture
// they were made from.
struct symbol_row {
  int row;               // the screen row; -1 none
  uint32_t made_serial;  // 0 none
  int made_row;
  std::array<picture_cell, text_columns> cells;
};

// What the terminal shows of the image.
struct sixel_state {
  bool drawn;                 // the image is on the screen
  uint32_t drawn_serial;      // the picture it shows
  int first_row, rows;        // the text rows it covers
  std::array<bool, text_cells> covered;  // cells text has drawn over since
  sixel_image image;
  bool last_row_clipped;      // the terminal draws no band below its last row's top
  symbol_row symbols;
};

sixel_state sixel = {false, 0, 0, 0, {}, {}, false, {-1, 0, -1, {}}};

// The screen row drawn as block symbols in this view: the terminal's last
// row, where it clips bands there and the picture reaches it; -1 none.
int symbols_row_of(const frame_view& view) {
  if (!sixel.last_row_clipped || view.rows < 2 || view.terminal_rows > view.rows) return -1;
  return view.first_row + view.rows - 1;
}

// The block symbol cells of the row (in full colour where the picture has
// it), made again for a new picture or row.
void make_symbol_row(const shown_picture& picture, int row) {
  symbol_row& s = sixel.symbols;
  s.row = row;
  if (row < 0 || (s.made_serial == picture.serial && s.made_row == row)) return;
  for (int column = 0; column < text_columns; ++column)
    encode_block_picture_cell(picture, column, row, &s.cells[column]);
  s.made_serial = picture.serial;
  s.made_row = row;
}

// The registers chosen for a full-colour picture, and the picture they were
// chosen for (0 none): chosen once from the picture's own pixels, whatever
// size it is sent at.
struct full_colour_registers {
  uint32_t serial;
  sixel_palette palette;
};
full_colour_registers registers = {};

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

// The image of the rows the terminal shows (less the row of block symbols):
// the picture scaled to 80 x 25 cells of the terminal's size, nearest pixel,
// cut to those rows.
void encode(const shown_picture& picture, const frame_view& view, int rows) {
  sixel_image& image = sixel.image;
  if (image.serial == picture.serial && image.first_row == view.first_row &&
      image.rows == rows && image.cell_width == view.cell_width &&
      image.cell_height == view.cell_height)
    return;
  const int width = text_columns * view.cell_width;
  const int top = view.first_row * view.cell_height;
  const int height = rows * view.cell_height;
  std::vector<uint8_t> colours;
  image = {picture.serial, view.first_row, rows, view.cell_width, view.cell_height, {}};
  if (!picture.rgb) {
    scaled_area(picture, view.cell_width, view.cell_height, 0, top, width, height, &colours);
    encode_sixel(colours.data(), width, height, picture.palette, 16, &image.bytes);
    return;
  }
  if (registers.serial != picture.serial) {
    choose_sixel_palette(picture.rgb, picture_width, picture_height, picture_width * 3, max_sixel_colours,
                         &registers.palette);
    registers.serial = picture.serial;
  }
  std::vector<uint8_t> rgb;
  scaled_rgb_area(picture, view.cell_width, view.cell_height, 0, top, width, height, &rgb);
  colours.resize(static_cast<size_t>(width) * height);
  dither_sixel_picture(rgb.data(), width, height, width * 3, registers.palette, colours.data());
  encode_sixel(colours.data(), width, height, registers.palette.colours.data(), registers.palette.count,
               &image.bytes);
}

// Appends the image at the top left: sixel scrolling off while it is drawn,
// so that an image reaching the last line does not scroll the screen.
void draw(std::string* out) {
  *out += "\x1b[?80h\x1b[1;1H";
  *out += sixel.image.bytes;
  *out += "\x1b[?80l";
}

// Before the text: the image drawn when it is new, was cleared, or lost
// pixels under text that is gone; removed (screen cleared) when hidden.
bool sixel_begin(std::string* out, const frame_view& view) {
  const shown_picture& picture = current_picture();
  if (!picture.visible || !view.picture_may_show) {
    if (!sixel.drawn) return false;
    sixel.drawn = false;
    if (!view.cleared) *out += "\x1b[2J";
    return true;
  }
  const int symbols_row = symbols_row_of(view);
  const int image_rows = symbols_row >= 0 ? view.rows - 1 : view.rows;
  make_symbol_row(picture, symbols_row);
  std::array<bool, text_cells> now;
  text_cells_covered(&now);
  // The row of symbols is no part of the image: its cells change nothing there.
  if (symbols_row >= 0)
    for (int column = 0; column < text_columns; ++column) now[symbols_row * text_columns + column] = false;
  bool uncovered = false;
  for (int i = 0; i < text_cells && !uncovered; ++i) uncovered = sixel.covered[i] && !now[i];
  if (sixel.drawn && !view.cleared && sixel.drawn_serial == picture.serial && !uncovered &&
      sixel.first_row == view.first_row && sixel.rows == image_rows) {
    for (int i = 0; i < text_cells; ++i) sixel.covered[i] = sixel.covered[i] || now[i];
    return false;
  }
  encode(picture, view, image_rows);
  draw(out);
  sixel.drawn = true;
  sixel.drawn_serial = picture.serial;
  sixel.first_row = view.first_row;
  sixel.rows = image_rows;
  sixel.covered = now;
  return true;
}

// A blank cell keeps the image's pixels, or shows its block symbol in the
// row of symbols; while there is no image, black.
blank_look sixel_blank(int column, int row, picture_cell* look) {
  if (!sixel.drawn) return blank_look::plain;
  if (row != sixel.symbols.row) return blank_look::untouched;
  *look = sixel.symbols.cells[column];
  return blank_look::glyph;
}

// Nothing after the text.
void sixel_end(std::string*) {}

// A character over the image stands on the picture's colour there.
uint32_t sixel_text_background(int column, int row) {
  if (!sixel.drawn) return colour_black;
  if (row == sixel.symbols.row) return sixel.symbols.cells[column].background;
  return colour_rgb | picture_cell_mean(column, row);
}

// A fresh terminal: no image on it.
void sixel_reset() {
  sixel.drawn = false;
  sixel.drawn_serial = 0;
  sixel.covered = {};
  sixel.image.serial = 0;
  registers.serial = 0;
  sixel.symbols.row = -1;
  sixel.symbols.made_serial = 0;
}

}  // namespace

void sixel_set_last_row_clipped(bool clipped) { sixel.last_row_clipped = clipped; }

const picture_method sixel_picture = {"sixel",    sixel_begin,           sixel_blank,
                                      sixel_end,  sixel_text_background, sixel_reset};

}  // namespace tov::machine
