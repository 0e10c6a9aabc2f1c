// A small program for the display sharing test: starts the machine, says
// whether it found its parent's display, reports a cell the parent wrote,
// and writes a cell and a graphics byte for the parent to find. On a
// terminal it also says whether the terminal came in cooked mode.
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "machine/display_sharing.h"
#include "machine/machine_start.h"
#include "machine/pc98/display_state.h"

int main() {
  if (tov::machine::start_machine() != 0) return 1;
  tov::machine::display_state& d = tov::machine::display();
  std::fprintf(stderr, "inherited=%d cell1=%04x\n", tov::machine::display_inherited() ? 1 : 0,
               d.text_chars[1]);
  struct termios t;
  if (isatty(0) && tcgetattr(0, &t) == 0)
    std::fprintf(stderr, "cooked=%d echo=%d\n", (t.c_lflag & ICANON) ? 1 : 0, (t.c_lflag & ECHO) ? 1 : 0);
  d.text_chars[0] = 'Z';
  d.planes[0][3][5] = 0x5A;
  return 0;
}
