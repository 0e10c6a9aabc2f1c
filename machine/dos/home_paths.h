// Paths in the home directory: a DOS path that begins with "~" and a
// separator ("~/sorted/", as a user of this host writes a destination) lies
// in the home directory that $HOME names, as in a shell.
#pragma once

#include <string>
#include <string_view>

namespace tov::machine {

// True when a DOS path begins with "~/" or "~\".
bool in_home_directory(std::string_view dos_path);

// The home directory as a host path, from $HOME; false when HOME is unset
// or empty (such a path then names nothing: there is no guess at a home).
bool home_directory(std::string* host_path);

}  // namespace tov::machine
