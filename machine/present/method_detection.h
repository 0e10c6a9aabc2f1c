// Which picture method the terminal in use gets: TOV_PICTURES when it names
// one; inside tmux (told by TMUX, by TERM, or by its version answer),
// symbols; else what the terminal answered to the start-up
// queries (the kitty graphics reply, sixel in the device attributes), then
// what libchafa reads of the environment.
#pragma once

#include "machine/terminal/terminal_replies.h"
#include "machine/present/picture_layer.h"

namespace tov::machine {

// The environment variable that forces a method: kitty, sixel, symbols or
// none.
inline constexpr const char* picture_variable = "TOV_PICTURES";

// The method for an environment (NULL-terminated "NAME=value" strings) and
// the terminal's answers, in this order: TOV_PICTURES when it names a
// method; symbols inside tmux (which passes no pictures by default: told by
// the environment, tmux_by_environment, or by its version answer); kitty
// when the terminal answered the kitty graphics query; sixel when its device
// attributes list sixel graphics (4); symbols in true colour for a terminal
// that answered as a VT220 or later; else what libchafa reads of the
// environment (kitty, sixel, true colour symbols) where the terminal did not
// answer, and none. An unknown TOV_PICTURES value is reported on standard
// error and the terminal decides.
const picture_method& choose_picture_method(const char* const* environment,
                                            const terminal_replies& replies);

// True when the environment says the terminal is tmux: TMUX is set, or
// TERM names tmux or screen (ssh and sudo drop TMUX, TERM stays).
bool tmux_by_environment(const char* const* environment);

// True when this process's environment says tmux (tmux_by_environment).
bool inside_tmux();

// True when this process's TOV_PICTURES names a method, which the
// terminal's answers then cannot change.
bool picture_method_forced();

// Puts the method for this process's environment and the answers in use;
// the method in use already stays as it is.
void choose_picture_layer(const terminal_replies& replies);

}  // namespace tov::machine
