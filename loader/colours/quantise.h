// Choosing the picture's colours: up to 16 of the machine's 4096 (4 bits a
// channel), and the picture dithered into them.
#pragma once

#include "loader/picture/picture.h"

namespace tov::loader {

// Chooses at most colour_limit (2..16) colours for the picture's rectangle
// and maps every screen pixel to one of them with dithering. When there is
// a border, colour 0 is black and is the border's colour; otherwise colour 0
// is the darkest colour chosen. Returns load_ok, or load_failed with a
// reason.
int quantise_picture(const fitted_picture& picture, int colour_limit, indexed_picture& out,
                     char* reason, int reason_size);

}  // namespace tov::loader
