// Sharing the display state with child programs: an anonymous shared memory
// file whose descriptor they inherit through one environment variable, so
// that what a viewer leaves in graphics memory is there when it ends. No
// other user and no file name can reach it.
#pragma once

namespace tov::machine {

// The environment variable that hands the display state's descriptor to
// child programs.
inline constexpr const char* display_fd_variable = "TOV_DISPLAY_FD";

// Makes the display state shared: attaches to the parent's when this process
// was started with display_fd_variable naming a valid display, else creates
// an anonymous shared memory file, copies the display state into it and sets
// the variable for the children. Returns 0, or 1 after printing a line on
// standard error.
int share_display();

// True when this process attached to its parent's display state (a program
// started by the machine), so that what it draws stays for the parent.
bool display_inherited();

// Forgets the sharing: the display goes back to private memory (test
// machines).
void stop_sharing_display();

}  // namespace tov::machine
