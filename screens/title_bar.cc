// Title bars, the destination header and the help screens.
#include "screens/title_bar.h"

namespace tov {

void title_bar(int16_t) {}
void help_dialog() {}
void help_grid() {}

}  // namespace tov
