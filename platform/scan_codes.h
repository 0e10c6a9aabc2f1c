// The scan codes that read_key's unmapped form returns, as the screens name
// them: the PC-98 keyboard's own table (machine/pc98/scan_codes.h).
#pragma once

#include "machine/pc98/scan_codes.h"

namespace tov {

namespace scan = machine::scan;

}  // namespace tov
