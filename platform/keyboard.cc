// Keyboard input through the keyboard BIOS and DOS.
#include "platform/keyboard.h"

namespace tov {

int16_t read_key(int16_t) { return 0; }
int16_t read_no_echo() { return 0; }
void rewind_input() {}

}  // namespace tov
