// Reading text memory as text: what a row of the screen says.
#pragma once

#include <string>

namespace tov::machine {

// The characters of one row (0..24) in UTF-8: a two-byte character once, a
// blank cell (code 0) as a space, all 80 columns (trailing blanks kept).
std::string row_text(int row);

}  // namespace tov::machine
