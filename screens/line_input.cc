// The line input field.
#include "screens/line_input.h"

namespace tov {

void line_input(char* out, int16_t) { out[0] = 0; }

}  // namespace tov
