// The real terminal.
#include "machine/terminal.h"

namespace tov::machine {

void terminal_suspend() {}
void terminal_resume() {}
void terminal_restore() {}

}  // namespace tov::machine
