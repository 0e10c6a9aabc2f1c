// The picture under the text: how the graphics layer reaches the terminal.
// The presenter draws the text cells; a picture method places the picture
// under them (a terminal image protocol), or gives the look of the blank
// cells through which it shows (pictures drawn with block symbols). One
// method is in use at a time; "none" shows no picture.
#pragma once

#include <cstdint>
#include <string>

namespace tov::machine {

// Colours of a drawn cell: colour_default (the terminal's own), an ANSI
// colour 0..7, or true colour (colour_rgb | 0xRRGGBB).
inline constexpr uint32_t colour_default = 0xFFFFFFFFu;
inline constexpr uint32_t colour_rgb = 0x01000000u;
inline constexpr uint32_t colour_black = 0;  // the PC-98's background where no picture shows

// What a blank, non-reversed text cell shows.
enum class blank_look : uint8_t {
  plain,     // a space in black (a picture placed over the cells' backgrounds shows)
  glyph,     // the glyph and colours of picture_cell
  untouched, // nothing is drawn there: the picture's own pixels stay
};

// The look of one cell of a picture drawn in cells.
struct picture_cell {
  char glyph[8];        // UTF-8 of one character one column wide, NUL-terminated
  uint32_t foreground;  // colours as above
  uint32_t background;
};

// What the terminal shows in the frame being drawn.
struct frame_view {
  bool cleared;           // the terminal was just cleared
  bool picture_may_show;  // not under the size notice, not at the end
  bool leaving;           // the last frame before TOV ends: the terminal may free the picture
  int first_row;          // the first text row the terminal shows (1 on a 24-row terminal
                          // while the cursor is on the last row)
  int rows;               // how many text rows it shows, from first_row
  int cell_width;         // a cell's size in pixels
  int cell_height;
  int terminal_rows;      // the terminal's rows: rows when the last row shown is its last
};

// One way of showing the picture.
struct picture_method {
  const char* name;
  // Before the text of a frame. Appends what places, replaces or removes the
  // picture. Returns true when that overwrote text cells, so that every
  // text cell must be drawn again.
  bool (*begin_frame)(std::string* out, const frame_view& view);
  // What the blank cell at column, row shows; fills look for blank_look::glyph.
  blank_look (*blank_cell)(int column, int row, picture_cell* look);
  // After the text of a frame.
  void (*end_frame)(std::string* out);
  // The background a character (or a reversed-off underlined blank) stands
  // on at column, row; null: black.
  uint32_t (*text_background)(int column, int row) = nullptr;
  // Forgets what the terminal holds of the picture (a new terminal, a new
  // machine); null when the method keeps nothing.
  void (*reset)() = nullptr;
  // Appends what takes the picture off the terminal besides erasing the
  // cells it covers (an image the terminal holds apart from its cells),
  // for a way out that draws no last frame (a signal, a stop); null: none.
  void (*take_off)(std::string* out) = nullptr;
};

// The method that shows no picture.
extern const picture_method no_picture;

// The method in use, and the choice of another (which starts from a
// terminal that holds no picture).
const picture_method& picture_layer();
void use_picture_layer(const picture_method& method);

// Another method for the terminal in use: what the one in use holds apart
// from the cells (its take_off) is kept as given up, until the next frame
// takes it off (take_off_given_up) and in the meantime in what a way out
// without a last frame writes (given_up_picture).
void change_picture_layer(const picture_method& method);
const std::string& given_up_picture();
void take_off_given_up(std::string* out);

}  // namespace tov::machine
