// The viewer table: which program shows which extension, read from
// "gload.dat" once at start-up.
#pragma once

#include <cstdint>

#include "shared/gload_entry.h"

namespace tov {

// Reads base_dir + "gload.dat" into table and sets viewer_count. Ends the
// run (exit code 1) when the file cannot be read whole or holds too many
// lines. Returns the number of lines refused (too long, or with a field
// too long for its record), each with its message printed.
int16_t load_viewer_table(const char* base_dir, gload_entry* table);

// Fills the four fields of entry from one line; prints "type error \n" and
// "dir error \n" for an empty first or second field. Returns 0 when stored,
// 1 when a field is longer than its record field (entry left unchanged).
int16_t parse_viewer_line(const char* line, gload_entry* entry);

// Copies the field that starts at pos into out (blanks and tabs dropped) and
// returns the position where the next field starts. out holds a path field
// (path_bytes, 82 bytes).
int next_field(const char* line, int pos, char* out);

}  // namespace tov
