// The file catalogue: built once from the directory search.
#include "driver/catalogue.h"

namespace tov {

void build_catalogue(const char*, const gload_entry*, int16_t, file_entry*) {}
int16_t viewer_index(const gload_entry*, const char*, int16_t) { return no_viewer; }
bool extension_of(const char*, char*) { return false; }

}  // namespace tov
