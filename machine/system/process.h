// Running a host program: fork and exec with an argument vector (no shell),
// and the wait for its end.
#pragma once

#include <string>
#include <vector>

namespace tov::machine {

// Runs the program at host_path with args as its argument vector (args[0]
// first) and waits for it. The child starts with the default signal mask.
// Returns the program's exit code, 128 plus the signal number when a signal
// ended it (as shells report it), or -1 when it could not be started (exec
// refused it, or no process could be made). An exec failure in the child
// reaches the parent through a close-on-exec pipe, so -1 means exactly
// "nothing was started".
int run_program(const std::string& host_path, std::vector<std::string>& args);

}  // namespace tov::machine
