// Console output operations.
#include "platform/console.h"

#include <cstdio>

namespace tov {

// Terminal positions count from 1, so column 5, row 2 goes out as 3;6.
void set_cursor(int16_t column, int16_t row) { std::printf("\x1b[%d;%dH", row + 1, column + 1); }
void erase_line() { std::printf("\x1b[2K"); }
void erase_to_end() { std::printf("\x1b[0J"); }

}  // namespace tov
