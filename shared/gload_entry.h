// The viewer table's record: which program shows which extension, with
// which options, and the size of the table's buffer.
#pragma once

#include <cstdint>

#include "shared/shared_values.h"

namespace tov {

// One record of the viewer table.
struct gload_entry {
  char D[piece_chars + 1];  // path of the viewer program, at most 80 characters
  char O1[10];   // first option, at most 9 characters; may be empty
  char O2[10];   // second option, at most 9 characters; may be empty
  char type[4];  // extension served, at most 3 characters, without the dot
};
static_assert(sizeof(gload_entry) == 105);

inline constexpr int viewer_table_records = 20;
inline constexpr int viewer_table_bytes = 2100;

}  // namespace tov
