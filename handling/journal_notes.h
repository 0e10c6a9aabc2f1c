// The journal's line for each step the logic takes with the user's files,
// and the one message of a run whose journal cannot be written.
#pragma once

#include <cstdint>

#include "platform/journal.h"

namespace tov {

// Writes the line of a step (platform/journal.h). The first line of the run
// that cannot be written is said once, with a key wait; the sorting goes
// on, and every later step is tried again, without a word.
void note_in_journal(journal_action action, const char* from, const char* to, int16_t ticket);

// A run starts: a journal that cannot be written will be said again.
void start_journal_notes();

}  // namespace tov
