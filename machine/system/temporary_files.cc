// Temporary files noted in a fixed table of paths, removed at exit; their
// names, which carry the run's process id; and the removal of those left by
// runs that have ended.
#include "machine/system/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "machine/system/file_calls.h"

namespace tov::machine {

namespace {

constexpr int temporary_slots = 8;
constexpr int path_capacity = 4096;
char temporaries[temporary_slots][path_capacity];
bool cleanup_registered = false;
unsigned temporaries_named = 0;

constexpr std::string_view name_head = ".tov-";
constexpr std::string_view name_tail = ".tmp";

// Reads the decimal digits at the start of text into *value and steps past
// them; false when there are none or too many.
bool read_number(std::string_view* text, long* value) {
  std::size_t n = 0;
  *value = 0;
  while (n < text->size() && (*text)[n] >= '0' && (*text)[n] <= '9' && n < 9) {
    *value = *value * 10 + ((*text)[n] - '0');
    ++n;
  }
  if (n == 0 || (n < text->size() && (*text)[n] >= '0' && (*text)[n] <= '9')) return false;
  text->remove_prefix(n);
  return true;
}

// The process id that a temporary file's name carries, or 0 when the name
// is not one that temporary_name gives.
long process_of(std::string_view name) {
  if (name.substr(0, name_head.size()) != name_head) return 0;
  name.remove_prefix(name_head.size());
  long pid = 0, serial = 0;
  if (!read_number(&name, &pid) || name.empty() || name[0] != '-') return 0;
  name.remove_prefix(1);
  if (!read_number(&name, &serial) || name != name_tail) return 0;
  return pid;
}

// True while a process of that id exists (one of another user included).
bool process_exists(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

std::string temporary_name() {
  char name[48];
  std::snprintf(name, sizeof name, "%.*s%d-%u%.*s", static_cast<int>(name_head.size()), name_head.data(),
                process_id(), ++temporaries_named, static_cast<int>(name_tail.size()), name_tail.data());
  return name;
}

void remove_stale_temporaries(const std::string& host_dir) {
  std::vector<std::string> names;
  if (fs_sweep_list(host_dir.c_str(), &names) != 0) return;
  for (const std::string& name : names) {
    const long pid = process_of(name);
    if (pid <= 0 || pid == process_id() || process_exists(pid)) continue;
    const std::string path = host_dir == "/" ? "/" + name : host_dir + "/" + name;
    fs_unlink(path.c_str());
  }
}

void remember_temporary(const char* host_path) {
  if (!cleanup_registered) {
    std::atexit(remove_temporaries);
    cleanup_registered = true;
  }
  if (std::strlen(host_path) >= static_cast<size_t>(path_capacity)) return;
  for (auto& slot : temporaries)
    if (!slot[0]) {
      std::strcpy(slot, host_path);
      return;
    }
}

void forget_temporary(const char* host_path) {
  for (auto& slot : temporaries)
    if (slot[0] && std::strcmp(slot, host_path) == 0) slot[0] = '\0';
}

void remove_temporaries() {
  for (auto& slot : temporaries)
    if (slot[0]) {
      ::unlink(slot);  // on the way out: not counted, never failed on purpose
      slot[0] = '\0';
    }
}

}  // namespace tov::machine
