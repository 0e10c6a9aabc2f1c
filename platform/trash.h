// The Trash as the logic's D and its undo use it: a file of the current
// directory put into the freedesktop Trash and taken back out, by a ticket
// of this run. They print nothing.
#pragma once

#include <cstdint>

#include "machine/dos/trash.h"

namespace tov {

inline constexpr int16_t no_trash_ticket = machine::no_ticket;

// Results of restore_file.
inline constexpr int16_t restore_done = machine::restore_done;
inline constexpr int16_t restore_in_the_way = machine::restore_in_the_way;  // a file of that name is there
inline constexpr int16_t restore_changed = machine::restore_changed;        // gone from the Trash, or changed
inline constexpr int16_t restore_failed = machine::restore_failed;

// Puts the file that the DOS path names into the Trash. Returns 1 and its
// ticket (no_trash_ticket when it cannot be taken back by this run), or 0
// when no Trash takes it (none can be had, or the file is read-only, a
// directory or missing): the file is where it was.
int16_t trash_file(const char* path, int16_t* ticket);

// Takes the file of a ticket back out of the Trash to the DOS path. Returns
// one of the results above.
int16_t restore_file(int16_t ticket, const char* path);

// The ticket will not be used again.
void forget_ticket(int16_t ticket);

}  // namespace tov
