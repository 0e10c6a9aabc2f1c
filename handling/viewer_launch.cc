// The viewer launch.
#include "handling/viewer_launch.h"

namespace tov {

void run_viewer(const char*, const char*, const char*, const char*) {}

}  // namespace tov
