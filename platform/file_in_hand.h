// The file in hand, named for the user beside the designed screens (the
// terminal's title and the line below the screen, which the machine draws
// in terminal mode only): nothing of it is printed.
#pragma once

#include <cstdint>

namespace tov {

// The catalogue's entry name (its DOS name or alias) is in hand, at place
// (1 to count) of the count catalogued entries; nullptr: no file is.
void show_file_in_hand(const char* name, int16_t place, int16_t count);

}  // namespace tov
