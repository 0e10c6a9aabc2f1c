// The module-level register blocks shared by the platform operations. Each
// operation fills in only the registers it names; the others keep what the
// previous call left there. Not re-entrant.
#pragma once

#include "machine/interrupts_and_ports.h"

namespace tov {

extern machine::regs inregs;       // input block
extern machine::regs outregs;      // output block, with the carry flag
extern machine::seg_regs segregs;  // segment block

}  // namespace tov
