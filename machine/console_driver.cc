// The emulated console driver.
#include "machine/devices.h"
#include "machine/display_state.h"

namespace tov::machine {

// INT DCh: CL=10h AH=03h places the cursor at column DL, line DH.
int console_service(const regs* in, regs* out) {
  if (in->h.cl == 0x10 && in->h.ah == 0x03) {
    display_state& d = display();
    if (in->h.dl < text_columns) d.cursor_column = in->h.dl;
    if (in->h.dh < text_lines) d.cursor_row = in->h.dh;
    ++d.text_generation;
  }
  return out->x.ax;
}

}  // namespace tov::machine
