// A file name as tovload prints it in its messages: control bytes written
// as \xNN, so that a name cannot reach the terminal as an escape sequence.
#pragma once

#include <string>
#include <string_view>

namespace tov::loader {

// The name with every control byte (C0, DEL, C1 written in UTF-8) and every
// byte that is no part of a UTF-8 character written as \xNN; printable
// UTF-8 text stays as it is.
std::string printable_name(std::string_view name);

}  // namespace tov::loader
