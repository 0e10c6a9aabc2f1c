// Handing the picture to the machine as a PC-98 loader does: the planes
// into graphics memory, the palette through its ports, the graphics display
// switched on through the BIOS; and beside the planes, where asked for, the
// picture in full colour.
#pragma once

#include "loader/picture/picture.h"

namespace tov::loader {

// Whether the machine shows 16 colours: the fourth plane holds a word
// written to it (the word is restored afterwards).
bool machine_has_sixteen_colours();

// Writes the planes into page 0 (shown and accessed), loads the palette
// entries 0..15 and turns the graphics display on in 640 x 400 colour mode.
// Only the first three planes are written on an 8-colour machine.
void show_on_machine(const indexed_picture& picture, const picture_planes& planes, bool sixteen);

// After show_on_machine: with full, leaves the fitted picture in full
// colour as the picture of the planes just written; without, takes away any
// full-colour picture that an earlier loader left.
void hand_full_colour(const fitted_picture& picture, bool full);

}  // namespace tov::loader
