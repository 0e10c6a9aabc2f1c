// Console output operations: cursor placement and erasing.
#pragma once

#include <cstdint>

namespace tov {

// Moves the cursor to column, row (both 0-based): prints "\e[%d;%dH" with
// row + 1, then column + 1.
void set_cursor(int16_t column, int16_t row);

// Erases the line that holds the cursor ("\e[2K"); the cursor stays.
void erase_line();

// Erases from the cursor to the end of the screen ("\e[0J"); the cursor stays.
void erase_to_end();

}  // namespace tov
