// The user's directories from the environment, and private directories
// made through the file layer.
#include "machine/system/user_directories.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "machine/system/file_calls.h"

namespace tov::machine {

namespace {

// The value of an environment variable when it is an absolute path.
std::string absolute_from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// A directory of the environment, else one under the home directory.
std::string xdg_directory(const char* name, const char* under_home) {
  std::string dir = absolute_from_environment(name);
  if (!dir.empty()) return dir;
  const std::string home = home_directory();
  if (home.empty()) return {};
  return (home.back() == '/' ? home : home + "/") + under_home;
}

}  // namespace

std::string home_directory() { return absolute_from_environment("HOME"); }

std::string data_home() { return xdg_directory("XDG_DATA_HOME", ".local/share"); }

std::string state_home() { return xdg_directory("XDG_STATE_HOME", ".local/state"); }

uint32_t user_id() { return static_cast<uint32_t>(::geteuid()); }

int make_private_directories(const std::string& host_path) {
  file_status st;
  if (fs_stat(host_path.c_str(), &st) == 0) {
    if (st.kind == file_kind::directory) return 0;
    errno = ENOTDIR;
    return -1;
  }
  if (errno != ENOENT) return -1;
  const std::string parent = parent_directory(host_path);
  if (parent != host_path && parent != "." && make_private_directories(parent) != 0) return -1;
  if (fs_mkdir(host_path.c_str(), 0700) == 0) return 0;
  // Made by someone else meanwhile: as good, when it is a directory.
  if (errno == EEXIST && fs_stat(host_path.c_str(), &st) == 0 && st.kind == file_kind::directory) return 0;
  return -1;
}

}  // namespace tov::machine
