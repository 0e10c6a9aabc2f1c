// The real terminal: raw mode, its restoration on every exit path, and
// handing it to a child program and taking it back.
#pragma once

namespace tov::machine {

// Gives the terminal to a child program: the screen drawn up to now, cooked
// mode, cursor shown. No effect in stream mode or in a test machine.
void terminal_suspend();

// Takes the terminal back after a child program: raw mode again; the next
// draw repaints what the child may have changed only where the model changes.
void terminal_resume();

// Restores the terminal as it was found (cooked mode, echo, cursor shown,
// colours reset, keyboard protocol popped). Safe to call more than once and
// from a signal handler's path.
void terminal_restore();

}  // namespace tov::machine
