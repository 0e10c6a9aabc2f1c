// Steps back: what the file dialog and the grid do with the undo record.
// Every copy, move and D is noted there and in the journal, and U takes the
// latest step not yet taken back, putting the file and its entry back as
// they were before it.
#pragma once

#include <cstdint>

#include "shared/file_entry.h"

namespace tov {

// A run starts: nothing to take back yet.
void start_steps_back();

// Notes a copy to target that the dialog has just made of the entry's file
// source, whose state was state_before: a move when the entry is removed
// now, else a copy.
void note_copy(const file_entry* catalogue, int16_t index, int16_t state_before, const char* source,
               const char* target);

// D: puts the entry's file into the Trash, or, where no Trash takes it,
// deletes it as designed; the entry is then removed (state 90) and the step
// noted. Returns 1 then, or 0 when the file is where it was (the caller
// says so, as designed).
int16_t delete_command(file_entry* catalogue, int16_t index);

// U: takes the latest step back and gives its entry the state it had
// before it. Returns that entry's index, or -1 after a one-line message and
// a key wait when nothing can be taken back, or that step cannot (the files
// stay as they are; a file deleted for good is then dropped from the
// record, so that the next U goes on to the step before).
int16_t undo_last_step(file_entry* catalogue);

// The entry whose step a U has taken back since the last call, or -1.
int16_t step_taken_back();

}  // namespace tov
