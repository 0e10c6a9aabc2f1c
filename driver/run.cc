// The run driver: argument check, start-up in its fixed order, the
// continuous run, and the normal end of the run.
#include "driver/run.h"

#include <cstdlib>

namespace tov {

int tov_main(int, char**) { return 1; }

void end_run() { std::exit(0); }

}  // namespace tov
