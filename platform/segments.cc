// The segment registers read for the logic.
#include "platform/segments.h"

#include "machine/interrupts_and_ports.h"

namespace tov {

// Reads the segment registers and returns DS.
uint16_t data_segment_value() {
  machine::seg_regs segments;
  machine::segread(&segments);
  return segments.ds;
}

}  // namespace tov
