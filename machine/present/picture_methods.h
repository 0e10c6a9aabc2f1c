// The ways of showing the picture besides "none" (picture_layer.h): the
// kitty graphics protocol, sixel, and block symbols in true colour.
#pragma once

#include "machine/present/picture_layer.h"

namespace tov::machine {

extern const picture_method kitty_picture;   // picture_kitty.cc
extern const picture_method sixel_picture;   // picture_sixel.cc
extern const picture_method symbol_picture;  // picture_symbols.cc

// Tells the sixel method that the terminal draws no band of six pixel rows
// that starts below the top of its last text row (xterm), so the image
// stops above that row and the row's cells show the picture as block
// symbols.
void sixel_set_last_row_clipped(bool clipped);

}  // namespace tov::machine
