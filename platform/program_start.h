// Starting a program with an argument list and waiting for it to end.
#pragma once

namespace tov {

// argv[0] is the program, a nullptr ends the list. Returns the program's
// exit code, or -1 when it could not be started.
int spawn_program(const char* program, const char* const* argv);

}  // namespace tov
