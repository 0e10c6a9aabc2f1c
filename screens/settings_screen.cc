// The mode settings screen.
#include "screens/settings_screen.h"

namespace tov {

void settings_screen(char*) {}

}  // namespace tov
