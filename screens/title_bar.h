// Title bars, the destination header, and the two help screens.
#pragma once

#include <cstdint>

namespace tov {

// Kinds: 0 program name and version, 1 settings, 2 help, 3 destination
// header on line 2 (no clearing), 4 page editing. Any other kind prints only
// "\e[>1h".
void title_bar(int16_t kind);

// The file dialog's help screen; returns after a key.
void help_dialog();

// The selection grid's help screen; returns after a key.
void help_grid();

}  // namespace tov
