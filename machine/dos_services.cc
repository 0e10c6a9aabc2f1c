// DOS file services on Linux.
#include "machine/devices.h"

namespace tov::machine {

int dos_file_service(const regs*, regs* out, const seg_regs*, const void*) {
  out->x.cflag = 1;
  out->x.ax = 2;
  return out->x.ax;
}

}  // namespace tov::machine
