// Which picture method the terminal in use gets: the kitty graphics
// protocol, else sixel, else block symbols in true colour, else none; inside
// tmux, symbols; TOV_PICTURES forces one.
#pragma once

#include "machine/present/picture_layer.h"

namespace tov::machine {

// The environment variable that forces a method: kitty, sixel, symbols or
// none.
inline constexpr const char* picture_variable = "TOV_PICTURES";

// The method for an environment (NULL-terminated "NAME=value" strings):
// TOV_PICTURES when it names a method, else symbols inside tmux, else what
// libchafa reads of the terminal: kitty, sixel, true colour (symbols), or
// none. An unknown TOV_PICTURES value is reported on standard error and
// the terminal decides.
const picture_method& choose_picture_method(const char* const* environment);

// Puts the method for this process's environment in use.
void choose_picture_layer();

}  // namespace tov::machine
