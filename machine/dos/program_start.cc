// Starting programs: the name rule (".com", ".exe", then the name itself),
// the PATH search for bare names, the arguments in UTF-8 (an alias as the
// host path of its file), and the terminal handed to the program while the
// host runs it and waits.
#include "machine/dos/program_start.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/dos_paths.h"
#include "machine/system/codepage.h"
#include "machine/system/file_calls.h"
#include "machine/system/process.h"
#include "machine/terminal/terminal.h"
#include "machine/present/presenter.h"

namespace tov::machine {

namespace {

// True when the host path names a regular file that may be executed.
bool is_program(const std::string& host_path) {
  file_status st;
  if (fs_stat(host_path.c_str(), &st) != 0 || st.kind != file_kind::regular) return false;
  return fs_executable(host_path.c_str()) == 0;
}

// The names to try for a DOS name: with ".com", then ".exe", then as it is
// when its last component has no extension; only as it is when it has one.
std::vector<std::string> candidate_names(std::string_view dos_path) {
  const std::string_view last = dos_path.substr(last_component_start(dos_path));
  const std::string name(dos_path);
  if (last.find('.') != std::string_view::npos) return {name};
  return {name + ".com", name + ".exe", name};
}

// Finds the program for a DOS path; false when there is none. A name with a
// directory part is mapped as any DOS path; a bare name is looked for in the
// absolute directories of PATH, in order, never in the current directory.
bool find_program(std::string_view dos_path, std::string* host_path) {
  if (dos_path.empty()) return false;
  const std::vector<std::string> names = candidate_names(dos_path);
  if (last_component_start(dos_path) > 0) {
    for (const std::string& name : names) {
      std::string host;
      if (map_dos_path(name, &host) == 0 && is_program(host)) {
        *host_path = host;
        return true;
      }
    }
    return false;
  }
  const char* path_variable = std::getenv("PATH");
  if (!path_variable) return false;
  std::string_view rest(path_variable);
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty or relative entry would mean the current directory, which
    // holds the user's files: a program planted there must not run.
    if (!dir.empty() && dir[0] == '/') {
      while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      for (const std::string& name : names) {
        const std::string entry = find_entry_name(dir, cp932_to_utf8(name));
        const std::string host = (dir == "/" ? "/" : dir + "/") + entry;
        if (is_program(host)) {
          *host_path = host;
          return true;
        }
      }
    }
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  return false;
}

// An argument as the host's program reads it: UTF-8, and an argument that
// names an entry through an alias as the host path of that entry. The last
// argument, where the file to show stands, is made "./-..." when it begins
// with "-", so that no program reads a file's name as an option.
std::string host_argument(const char* argument, bool last) {
  std::string host;
  bool through_alias = false;
  std::string result = cp932_to_utf8(argument);
  if (map_dos_path(argument, &host, last_component::any_case, &through_alias) == 0 && through_alias)
    result = host;
  if (last && !result.empty() && result[0] == '-') result = "./" + result;
  return result;
}

}  // namespace

int start_program(const char* path, const char* const* argv) {
  std::string host;
  if (!path || !find_program(path, &host)) return -1;

  // The arguments as the host's programs read them; argument zero as given.
  std::vector<std::string> args;
  for (int i = 0; argv && argv[i]; ++i)
    args.push_back(i == 0 ? cp932_to_utf8(argv[i]) : host_argument(argv[i], argv[i + 1] == nullptr));
  if (args.empty()) args.push_back(cp932_to_utf8(path));

  std::fflush(nullptr);
  terminal_suspend();
  const int result = run_program(host, args);
  // What the child drew stays on the terminal until the next screen.
  if (terminal_resume()) presenter_forget_cursor();
  return result;
}

}  // namespace tov::machine
