// The program's entry and run sequence, and the normal end of the run.
#pragma once

namespace tov {

// The whole program: argument check, start-up, the run, the end. Returns
// the exit code (the normal end exits from end_run instead).
int tov_main(int argc, char** argv);

// Clears the text, prints the farewell, shows the cursor and exits with 0.
[[noreturn]] void end_run();

}  // namespace tov
