// The screen read back as text: what a row of text memory says in UTF-8,
// for a terminal too small to draw it and for tests.
#pragma once

#include <string>

namespace tov::machine {

// The characters of one row (0..24) in UTF-8: a two-byte character once, a
// blank cell (code 0) or a control as a space, all 80 columns (trailing
// blanks kept).
std::string row_text(int row);

}  // namespace tov::machine
