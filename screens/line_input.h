// The one text-entry field: a bracketed field of a fixed width at the
// cursor, with backspace editing; RETURN ends it, HELP ends it with "H".
#pragma once

#include <cstdint>

namespace tov {

// out must hold width + 1 bytes; width is 1..81.
void line_input(char* out, int16_t width);

}  // namespace tov
