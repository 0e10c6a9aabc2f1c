// Taking one step of the undo record back with the files: a copy removed
// again, a moved file brought home from its destination, a file brought
// back out of the Trash. Nothing is ever overwritten, and a step that
// cannot be taken back whole leaves the files as they were. They print
// nothing.
#pragma once

#include <cstdint>

#include "handling/undo_record.h"

namespace tov {

// Results of take_back.
inline constexpr int16_t put_back_done = 0;
inline constexpr int16_t put_back_in_the_way = 1;     // a file of the source's name is there
inline constexpr int16_t put_back_copy_changed = 2;   // the copy is gone or changed since it was made
inline constexpr int16_t put_back_trash_changed = 3;  // the file is gone from the Trash, or changed there
inline constexpr int16_t put_back_never = 4;          // deleted for good
inline constexpr int16_t put_back_failed = 5;         // a file could not be read, written or removed
inline constexpr int16_t put_back_trash_lost = 6;     // in the Trash, but this run could not note where

// Takes the step back with the files. A copy: the copy is removed, while
// it is still the file that was made. A move: the copy, still the file
// that was made, is copied back under the source's name with its bytes and
// times (created exclusively, named only when whole on disk, as every copy
// is), and removed only when that is done (should it not go, the file put
// back goes again). A trash: the file comes out of the Trash under its
// name. Returns one of the results above.
int16_t take_back(const undo_step& step);

}  // namespace tov
