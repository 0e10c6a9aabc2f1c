// The file catalogue: the current directory's entries that match the search
// pattern and have a viewer, each with its state code.
#pragma once

#include <cstdint>

#include "shared/file_entry.h"
#include "shared/gload_entry.h"

namespace tov {

// Fills the catalogue from the directory search and sets file_count. Ends
// the run (exit code 1) when nothing matches at all or too many files do.
void build_catalogue(const char* search_name, const gload_entry* table,
                     int16_t viewer_count, file_entry* catalogue);

// Index of the first record whose type equals the name's extension (ASCII
// letters without regard to case, the second byte of a two-byte character
// exactly), or 99.
int16_t viewer_index(const gload_entry* table, const char* name, int16_t viewer_count);

// Puts the text after the name's first "." into out (14 bytes); returns
// false when the name has no ".".
bool extension_of(const char* name, char* out);

}  // namespace tov
