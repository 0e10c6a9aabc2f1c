// Copying a file without overwriting, and removing its source afterwards.
#pragma once

#include <cstdint>

#include "shared/file_entry.h"

namespace tov {

inline constexpr int16_t copy_done = 0;
inline constexpr int16_t copy_failed = 1;
inline constexpr int16_t copy_target_exists = 2;

// Copies source to target in blocks of 1024 bytes. Returns 0 copied, 1
// failed (message printed), 2 target exists (nothing written). Ends the run
// when the copy buffer cannot be allocated.
int16_t fl_copy(const char* source, const char* target);

// Removes the source when delete_after_copy is 1; marks the entry removed.
void remove_source(const char* source, file_entry* catalogue, int16_t index);

}  // namespace tov
