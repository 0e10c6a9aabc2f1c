// The journal's line, written by the machine's DOS.
#include "platform/journal.h"

#include "machine/dos/trash.h"

namespace tov {

int16_t journal_step(journal_action action, const char* from, const char* to, int16_t ticket) {
  return machine::write_journal_line(action, from, to, machine::trashed_path(ticket)) == 0 ? 1 : 0;
}

}  // namespace tov
