// The program's entry and run sequence.
#pragma once

namespace tov {

// The whole program: argument check, start-up, the run, the end. Returns
// the exit code (the normal end exits from end_run instead, shared/end_run.h).
int tov_main(int argc, char** argv);

}  // namespace tov
