// Copying a file and removing its source.
#include "handling/copy_file.h"

namespace tov {

int16_t fl_copy(const char*, const char*) { return copy_failed; }
void remove_source(const char*, file_entry*, int16_t) {}

}  // namespace tov
