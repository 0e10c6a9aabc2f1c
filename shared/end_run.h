// The normal end of the run, which the run driver, the file dialog and the
// selection grid all reach.
#pragma once

namespace tov {

// Clears the text, prints the farewell, shows the cursor and exits with 0.
[[noreturn]] void end_run();

}  // namespace tov
