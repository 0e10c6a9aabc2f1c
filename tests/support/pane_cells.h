// Test helper: a tmux pane captured with its colours (capture-pane -e) read
// back into cells, each with its text and the colours it is drawn in, so a
// test can ask what stands at a row and column and in which colour.
#pragma once

#include <string>
#include <vector>

namespace tov::testing {

// Colour value of a cell: -1 the terminal's default, 0 to 7 the basic
// colours (SGR 30-37 / 40-47), 8 to 15 the bright ones, 16 to 255 the
// indexed ones, 0x1000000 | rgb a true colour.
constexpr int default_colour = -1;

// One character cell of the pane.
struct pane_cell {
  std::string text;  // the character's UTF-8 bytes; empty for a blank or the second half of a wide one
  int fg = default_colour;
  int bg = default_colour;
  bool reverse = false;  // SGR 7
  bool second_half = false;  // the right cell of a wide character
};

// The pane as rows of cells, from capture-pane -e output (rows joined by
// "\n"); each row holds columns cells, blanks where the capture ends early.
std::vector<std::vector<pane_cell>> pane_cells(const std::string& captured, int columns = 80);

// The text of count cells from (row, column), blanks as spaces; the second
// half of a wide character adds nothing.
std::string cells_text(const std::vector<std::vector<pane_cell>>& cells, int row, int column,
                       int count);

}  // namespace tov::testing
