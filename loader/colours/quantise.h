// Choosing the picture's colours: up to 16 of the machine's 4096 (4 bits a
// channel), and the picture dithered into them.
#pragma once

#include "loader/picture/picture.h"

namespace tov::loader {

// Chooses at most colour_limit (2..16) colours for the picture's rectangle
// and maps every screen pixel to one of them with dithering. Colour 0 is
// always black, the border's colour where there is one: TOV's hiding of the
// picture makes palette entry 0 black. Colours can be chosen for every
// picture, so this cannot fail.
void quantise_picture(const fitted_picture& picture, int colour_limit, indexed_picture& out);

}  // namespace tov::loader
