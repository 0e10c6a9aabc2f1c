// Starting a program and waiting for it.
#include "platform/program_start.h"

#include "machine/dos/program_start.h"

namespace tov {

int spawn_program(const char* program, const char* const* argv) {
  return machine::start_program(program, argv);
}

}  // namespace tov
