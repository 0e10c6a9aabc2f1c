// The full-colour layer beside the graphics planes: a loader that writes a
// picture into the planes may leave the same picture in full colour with
// them, for a terminal that can show more than 16 colours. It stands for
// the planes it was left with, and for nothing else: once anything writes
// the shown planes again (a clear, another viewer), it is no longer shown.
#pragma once

#include <cstdint>

namespace tov::machine {

// Leaves rgb (graphics_width x graphics_height pixels of red, green, blue,
// row after row) as the full-colour picture of the shown planes as they
// are now.
void leave_full_colour(const uint8_t* rgb);

// Takes the full-colour picture away (a loader that left only its planes).
void drop_full_colour();

// The full-colour picture of the shown planes (graphics_width x
// graphics_height x 3 bytes), or null when they have none or were written
// since it was left.
const uint8_t* shown_full_colour();

}  // namespace tov::machine
