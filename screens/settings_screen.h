// The mode settings screen: toggles the four flags and retypes the search
// pattern.
#pragma once

namespace tov {

// pattern: the caller's buffer of at least 13 bytes, or nullptr for no
// pattern (item 5 then is not available). Returns when item 6 is chosen.
void settings_screen(char* pattern);

}  // namespace tov
