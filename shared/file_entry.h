// The catalogue's record: one file of the current directory that has a
// viewer, with its state code, and the size of the catalogue's buffer.
#pragma once

#include <cstdint>

#include "shared/shared_values.h"

namespace tov {

// One catalogue record.
struct file_entry {
  char name[name_bytes];  // 8.3 name as the directory search returns it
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

// What viewer_index returns for a name whose extension has no viewer.
inline constexpr int16_t no_viewer = 99;

}  // namespace tov
