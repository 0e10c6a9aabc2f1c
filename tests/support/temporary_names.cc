// The names of TOV's temporary files, from the host's facts.
#include "tests/support/temporary_names.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tov::testing {

// Makes, recognises and lists the names of temporary files. The boot id, the namespace inode and
// the id of an ended child are the parts that a test hands to temporary_name(), and
// temporaries_in() keeps the directory entries that is_temporary_name() accepts.
std::string boot_id_digits() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string line, digits;
  std::getline(in, line);
  for (char c : line)
    if (c != '-') digits += c;
  return digits.size() == 32 ? digits : "";
}

uint64_t pid_namespace_inode() {
  struct stat st;
  return ::stat("/proc/self/ns/pid", &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

std::string temporary_name(const std::string& boot, uint64_t pid_namespace, long pid, unsigned serial) {
  return ".tov-" + boot + "-" + std::to_string(pid_namespace) + "-" + std::to_string(pid) + "-" +
         std::to_string(serial) + ".tmp";
}

pid_t ended_process() {
  const pid_t child = fork();
  // _exit keeps the child from running the exit handlers and flushing the stdio buffers it
  // inherited.
  if (child == 0) _exit(0);
  // Until it is reaped, the child still holds its process id.
  if (child > 0) waitpid(child, nullptr, 0);
  return child;
}

bool is_temporary_name(const std::string& name) {
  // 9 is the prefix (5) plus the suffix (4), which keeps both substr calls in range.
  if (name.rfind(".tov-", 0) != 0 || name.size() < 9 || name.substr(name.size() - 4) != ".tmp") return false;
  const std::string middle = name.substr(5, name.size() - 9);
  return !middle.empty() && middle.find_first_not_of("0123456789abcdef-") == std::string::npos;
}

std::vector<std::string> temporaries_in(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  // With ec, a directory that cannot be opened gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (is_temporary_name(name)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace tov::testing
