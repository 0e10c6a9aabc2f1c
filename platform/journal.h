// The journal of the steps taken with the user's files, as the logic writes
// to it: one line a step (machine/dos/journal.h tells where and how).
// It prints nothing.
#pragma once

#include <cstdint>

#include "machine/dos/journal.h"

namespace tov {

using journal_action = machine::journal_action;

// Appends the line of one step: from and to are DOS paths (to unused for a
// delete and an undone copy); ticket is the Trash ticket of a trash and of
// its undo. Returns 1 when the line is on disk, 0 when the journal cannot
// be written.
int16_t journal_step(journal_action action, const char* from, const char* to, int16_t ticket);

}  // namespace tov
