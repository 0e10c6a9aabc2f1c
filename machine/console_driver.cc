// The emulated console driver.
#include "machine/devices.h"

namespace tov::machine {

int console_service(const regs*, regs* out) { return out->x.ax; }

}  // namespace tov::machine
