// Absolute host paths of DOS paths, for the journal and the Trash.
#include "machine/dos/host_paths.h"

#include "machine/dos/dos_paths.h"
#include "machine/system/file_calls.h"

namespace tov::machine {

std::string absolute_of(const std::string& host_path) {
  std::string whole = host_path;
  if (whole.empty() || whole[0] != '/') {
    const std::string here = current_directory();
    if (here.empty()) return {};
    whole = here + "/" + whole;
  }
  std::string cleaned;
  std::size_t i = 0;
  while (i < whole.size()) {
    std::size_t end = whole.find('/', i);
    if (end == std::string::npos) end = whole.size();
    const std::string component = whole.substr(i, end - i);
    if (!component.empty() && component != ".") cleaned += "/" + component;
    i = end + 1;
  }
  if (cleaned.empty()) return "/";
  // The directory as the file system has it (no "..", no link in its
  // place), where it exists; the name itself as it is.
  const std::size_t slash = cleaned.rfind('/');
  const std::string directory = slash == 0 ? "/" : cleaned.substr(0, slash);
  std::string real;
  if (fs_lookup_real_directory(directory.c_str(), &real) != 0) return cleaned;
  return (real == "/" ? "" : real) + cleaned.substr(slash);
}

std::string absolute_host_path(const char* dos_path) {
  std::string host;
  if (!dos_path || map_dos_path(dos_path, &host, last_component::exact) != 0) return {};
  return absolute_of(host);
}

}  // namespace tov::machine
