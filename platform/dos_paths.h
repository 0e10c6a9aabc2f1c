// DOS paths as the logic reads them: the separators between their
// components, as the machine's DOS knows them (machine/dos/dos_paths.h).
#pragma once

#include "machine/dos/dos_paths.h"

namespace tov {

using machine::is_path_separator;

}  // namespace tov
