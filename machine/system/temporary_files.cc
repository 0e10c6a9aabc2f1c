// Temporary files noted in a fixed table of paths, removed at exit; their
// names, which carry this boot, this PID namespace and this process; and the
// removal of those left by runs that have ended.
#include "machine/system/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "machine/system/file_calls.h"
#include "machine/system/user_directories.h"

namespace tov::machine {

namespace {

constexpr int temporary_slots = 8;
constexpr int path_capacity = 4096;
char temporaries[temporary_slots][path_capacity];
bool cleanup_registered = false;
unsigned temporaries_named = 0;

constexpr std::string_view name_head = ".tov-";
constexpr std::string_view name_tail = ".tmp";
constexpr std::size_t boot_id_digits = 32;

// The boot id a name carries when this boot's cannot be read: it never
// equals a real one, so no run sweeps such a file.
constexpr std::string_view unknown_boot = "00000000000000000000000000000000";

// Reads the decimal digits at the start of text (at most `limit`, no
// leading zero but for 0 itself) into *value and steps past them; false
// when there are none or too many.
bool read_number(std::string_view* text, uint64_t* value, std::size_t limit) {
  std::size_t n = 0;
  *value = 0;
  while (n < text->size() && (*text)[n] >= '0' && (*text)[n] <= '9') {
    if (n == limit) return false;
    *value = *value * 10 + static_cast<uint64_t>((*text)[n] - '0');
    ++n;
  }
  if (n == 0 || (n > 1 && (*text)[0] == '0')) return false;
  text->remove_prefix(n);
  return true;
}

// Takes "-" off the start of text; false when it is not there.
bool read_dash(std::string_view* text) {
  if (text->empty() || (*text)[0] != '-') return false;
  text->remove_prefix(1);
  return true;
}

// What a temporary file's name says of the run that made it.
struct temporary_owner {
  std::string_view boot;  // 32 hexadecimal digits
  uint64_t pid_namespace;
  uint64_t pid;
};

// Reads a name of the form temporary_name gives; false for any other name.
bool owner_of(std::string_view name, temporary_owner* owner) {
  if (name.substr(0, name_head.size()) != name_head) return false;
  name.remove_prefix(name_head.size());
  if (name.size() < boot_id_digits) return false;
  owner->boot = name.substr(0, boot_id_digits);
  for (char c : owner->boot)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  name.remove_prefix(boot_id_digits);
  uint64_t serial = 0;
  return read_dash(&name) && read_number(&name, &owner->pid_namespace, 20) && read_dash(&name) &&
         read_number(&name, &owner->pid, 10) && read_dash(&name) && read_number(&name, &serial, 10) &&
         name == name_tail;
}

// True while a process of that id exists in this PID namespace (one of
// another user included).
bool process_exists(uint64_t pid) {
  if (pid == 0 || pid > INT32_MAX) return true;  // no process of ours: never taken for gone
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// True when a temporary file's name says its run has ended: this boot,
// this PID namespace, a process other than this one that no longer exists.
bool run_has_ended(const temporary_owner& owner) {
  const std::string& boot = host_boot_id();
  const uint64_t space = pid_namespace_id();
  if (boot.empty() || space == 0) return false;  // whose it is cannot be told
  if (owner.boot != boot || owner.pid_namespace != space) return false;
  if (owner.pid == static_cast<uint64_t>(process_id())) return false;
  return !process_exists(owner.pid);
}

}  // namespace

std::string temporary_name() {
  const std::string& boot = host_boot_id();
  char name[96];
  std::snprintf(name, sizeof name, "%.*s%s-%llu-%d-%u%.*s", static_cast<int>(name_head.size()), name_head.data(),
                boot.empty() ? std::string(unknown_boot).c_str() : boot.c_str(),
                static_cast<unsigned long long>(pid_namespace_id()), process_id(), ++temporaries_named,
                static_cast<int>(name_tail.size()), name_tail.data());
  return name;
}

void remove_stale_temporaries(const std::string& host_dir) {
  std::vector<std::string> names;
  if (fs_sweep_list(host_dir.c_str(), &names) != 0) return;
  for (const std::string& name : names) {
    temporary_owner owner;
    if (!owner_of(name, &owner) || !run_has_ended(owner)) continue;
    const std::string path = host_dir == "/" ? "/" + name : host_dir + "/" + name;
    file_status st;
    if (fs_sweep_lstat(path.c_str(), &st) != 0) continue;
    if (st.kind != file_kind::regular || st.owner != user_id()) continue;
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
