// A file's times carried over to its copy, as a move keeps them.
#pragma once

#include <cstdio>

namespace tov::machine {

// Gives the new file that stream target writes the access and modification
// times (with their nanoseconds) that the file stream source reads had when
// it was opened. What target holds is written out first, so no later write
// changes them; call it before the file is committed. 0 on success, 1 when
// the times could not be set (or either stream is none of the DOS streams).
int keep_times(std::FILE* target, std::FILE* source);

}  // namespace tov::machine
