// Starting programs.
#include "machine/program_start.h"

namespace tov::machine {

int start_program(const char*, const char* const*) { return -1; }

}  // namespace tov::machine
