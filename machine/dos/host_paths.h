// The host path a DOS path stands for, as a user finds it again: absolute,
// under the entries' own names (never an alias).
#pragma once

#include <string>

namespace tov::machine {

// The absolute host path of a DOS path: mapped as a file that is deleted or
// checked is (its last component exactly, or the long name of its alias),
// made absolute from the current directory (absolute_of). "" when it cannot
// be mapped.
std::string absolute_host_path(const char* dos_path);

// A host path made absolute from the current directory, its empty and "."
// components dropped, and its directory, where it exists, as the file
// system resolves it (no "..", no symbolic link): so the journal and the
// Trash name the place a user finds the file in.
std::string absolute_of(const std::string& host_path);

}  // namespace tov::machine
