// The undo record: the steps of this run that can still be taken back
// (copies, moves, files put into the Trash or deleted), the latest last, in
// a fixed ring of 1200, one for each entry the catalogue can hold. When it
// is full, a new step makes the record forget the oldest one, which can
// then no longer be taken back (the journal still tells where it went).
#pragma once

#include <cstdint>

#include "platform/dos_files.h"
#include "shared/file_entry.h"
#include "shared/shared_values.h"

namespace tov {

// What a step did.
enum class step_kind : int16_t {
  copy,    // target made, source kept
  move,    // target made, source removed
  trash,   // source put into the Trash
  remove,  // source deleted for good: no Trash took it
};

// One step, as it is needed to take it back.
struct undo_step {
  step_kind kind;
  int16_t index;                // the catalogue entry it was taken with
  int16_t state_before;         // that entry's state before it
  int16_t ticket;               // trash: the Trash's ticket for the file
  int16_t made_known;           // copy, move: made holds the copy as it was made
  file_identity made;           // copy, move: the copy when it was made
  char source[path_bytes];      // the file's name in the current directory
  char target[path_bytes];      // copy, move: the copy's path
};

inline constexpr int undo_steps = catalogue_limit;  // one for each catalogue entry

// Notes a step as the latest. When the record is full, the oldest is
// forgotten first (a file it put into the Trash stays there).
void push_step(const undo_step& step);

// The latest step not yet taken back, or nullptr when there is none.
const undo_step* latest_step();

// The latest step is gone from the record (taken back, or never to be):
// the one before it is the latest now.
void drop_latest_step();

// Forgets every step: the record of a run that starts.
void clear_steps();

}  // namespace tov
