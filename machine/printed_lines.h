// What a run printed before it took the terminal, as the lines a terminal
// shows of it: a run that only prints (its usage, its version) ends with
// them where the shell's cursor is, without a screen.
#pragma once

#include <string>
#include <string_view>

namespace tov::machine {

// The printed CP932 bytes as UTF-8 text for the terminal: the characters,
// tabs, line ends and carriage returns; escape sequences, strings and other
// controls left out.
std::string plain_terminal_text(std::string_view printed);

}  // namespace tov::machine
