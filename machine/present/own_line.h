// The line that names the file in hand beside the designed screens: the
// terminal's title (OSC 2, the title found at start pushed first and popped
// in the last frame), and on a terminal taller than the 80 x 25 screen its
// first row below the screen, in the terminal's own colours (it is the
// host's line, not the PC-98's). The presenter's frames carry it.
#pragma once

#include <string>
#include <string_view>

namespace tov::machine {

// The line wanted (printable UTF-8); "" when no file is in hand.
void set_own_line(std::string_view line);
const std::string& own_line();

// What a frame knows of the terminal for the line.
struct own_line_view {
  int columns, rows;  // the terminal's size
  bool cleared;       // the frame cleared the terminal (the row below too)
  bool last;          // the frame at exit: the title popped, the row left blank
};

// Appends what brings the title and the row below the screen to the line
// wanted; nothing when both show it already. The cursor's place and the
// pen are unknown after bytes it appends.
void append_own_line(std::string* out, const own_line_view& view);

// The terminal was cleared outside a frame (the size notice): the row
// below the screen is blank.
void own_line_row_cleared();

}  // namespace tov::machine
