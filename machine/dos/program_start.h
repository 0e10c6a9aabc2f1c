// Starting a program with an argument vector and waiting for it to end.
#pragma once

namespace tov::machine {

// Starts the program named by the DOS path `path` with the argument vector
// argv (argv[0] is `path`, a nullptr ends the list), no shell, and waits for
// it to end. The name rule: when the last component has no extension, ".com"
// and then ".exe" are tried before the name itself; a path without any
// directory part is looked for in the directories of PATH only, never in the
// current directory. The terminal is handed to the program (cooked mode,
// cursor shown) and taken back afterwards. The arguments reach the program
// converted from CP932 to UTF-8, argv[0] as given; an argument that names an
// entry through an 8.3 alias becomes the host path of that entry, and the
// last one (the file a viewer is to show) becomes "./-..." when it begins
// with "-". Returns the program's exit
// code (128 plus the signal number when a signal ended it, as shells report
// it), or -1 when nothing could be started: not found, not a regular
// executable file, or refused by exec.
int start_program(const char* path, const char* const* argv);

}  // namespace tov::machine
