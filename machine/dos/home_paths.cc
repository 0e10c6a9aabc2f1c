// The home directory of "~/" paths.
#include "machine/dos/home_paths.h"

#include <cstdlib>

#include "machine/dos/dos_paths.h"

namespace tov::machine {

bool in_home_directory(std::string_view dos_path) {
  // The length test guards the second index, so "~" alone is refused; "~a/b" fails on its "a".
  return dos_path.size() >= 2 && dos_path[0] == '~' && is_path_separator(dos_path[1]);
}

bool home_directory(std::string* host_path) {
  const char* home = std::getenv("HOME");
  // Returns before the assignment, so *host_path keeps its old value on failure.
  if (home == nullptr || *home == '\0') return false;
  *host_path = home;
  return true;
}

}  // namespace tov::machine
