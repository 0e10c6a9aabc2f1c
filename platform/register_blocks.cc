// The module-level register blocks.
#include "platform/register_blocks.h"

namespace tov {

machine::regs inregs;
machine::regs outregs;
machine::seg_regs segregs;

}  // namespace tov
