// The file catalogue: the current directory's entries that match the search
// pattern and have a viewer, each with its state code.
#pragma once

#include <cstdint>

#include "datafiles/viewer_table.h"

namespace tov {

// One catalogue record.
struct file_entry {
  char name[14];  // 8.3 name as the directory search returns it
  int16_t state;  // state code, below
};
static_assert(sizeof(file_entry) == 16);

inline constexpr int catalogue_bytes = 20000;  // room for 1250 records
inline constexpr int catalogue_limit = 1200;   // records used at most

// State codes: 0..19 viewer index, not yet shown; 20..39 shown (index + 20);
// 90 removed; 40 or more counts as gone.
inline constexpr int16_t state_shown = 20;
inline constexpr int16_t state_gone = 40;
inline constexpr int16_t state_removed = 90;

inline constexpr int16_t no_viewer = 99;

// Fills the catalogue from the directory search and sets file_count. Ends
// the run (exit code 1) when nothing matches at all or too many files do.
void build_catalogue(const char* search_name, const gload_entry* table,
                     int16_t viewer_count, file_entry* catalogue);

// Index of the first record whose type equals the name's extension (ASCII
// letters without regard to case), or 99.
int16_t viewer_index(const gload_entry* table, const char* name, int16_t viewer_count);

// Puts the text after the name's first "." into out (14 bytes); returns
// false when the name has no ".".
bool extension_of(const char* name, char* out);

}  // namespace tov
