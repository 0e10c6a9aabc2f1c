// The keyboard: terminal bytes decoded into PC-98 keys.
#include "machine/devices.h"

namespace tov::machine {

int keyboard_bios(const regs*, regs* out) { return out->x.ax; }
int keyboard_dos(const regs*, regs* out) { return out->x.ax; }

}  // namespace tov::machine
