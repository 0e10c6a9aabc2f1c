// The segment registers as the logic needs them: the value of the data
// segment, which the directory search's buffer call takes.
#pragma once

#include <cstdint>

namespace tov {

// The current data segment (DS), read from the segment registers.
uint16_t data_segment_value();

}  // namespace tov
