// Text from outside as it is shown on the terminal (a file's own name, a
// library's message about a file): control bytes written as \xNN, so that
// none can reach the terminal as an escape sequence or cut a title short.
#pragma once

#include <string>
#include <string_view>

namespace tov::machine {

// The text with every control byte (C0, DEL, C1 written in UTF-8) and
// every byte that is no part of a valid UTF-8 character written as \xNN;
// printable UTF-8 text stays as it is.
std::string printable_text(std::string_view text);

}  // namespace tov::machine
