// The Trash's operations, on the machine's Trash.
#include "platform/trash.h"

namespace tov {

int16_t trash_file(const char* path, int16_t* ticket) {
  // Preset, so *ticket receives no_ticket whenever the call leaves it unset.
  int machine_ticket = machine::no_ticket;
  const bool done = machine::trash_dos_file(path, &machine_ticket) == machine::trash_done;
  *ticket = static_cast<int16_t>(machine_ticket);
  return done ? 1 : 0;
}

int16_t restore_file(int16_t ticket, const char* path) {
  // The result needs no mapping: the header's restore_ constants are defined from the machine's
  // own values.
  return static_cast<int16_t>(machine::restore_trashed(ticket, path));
}

void forget_ticket(int16_t ticket) { machine::forget_trashed(ticket); }

}  // namespace tov
