// The processors this process may use: the affinity mask from the kernel,
// the CPU quotas from the control group files along the process's group
// and every group above it.
#include "machine/system/processors.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "machine/system/file_calls.h"

namespace tov::machine {

namespace {

// Where the kernel tells a process's groups, and where the hierarchies are
// usually mounted.
constexpr const char* own_groups = "/proc/self/cgroup";
constexpr const char* unified_mount = "/sys/fs/cgroup";
constexpr const char* cpu_v1_mount = "/sys/fs/cgroup/cpu";

// The period a quota is measured over when a file leaves it out (the
// kernel's default), in microseconds.
constexpr long long default_period = 100000;

// The first bytes of a small file (a group list or a quota is a line or a
// few), empty when it cannot be read.
std::string small_file(const std::string& path) {
  std::string text;
  const int fd = fs_open(path.c_str(), open_kind::read);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const long n = fs_read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() >= 65536) break;
  }
  fs_close(fd);
  return text;
}

// Whole processors for quota microseconds in every period: rounded up.
int processors_of(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  const long long whole = (quota + period - 1) / period;
  return static_cast<int>(std::clamp<long long>(whole, 1, 1 << 20));
}

// A number at the start of text, or -1.
long long number_at(const char* text) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return end == text ? -1 : value;
}

// The path of the group in the hierarchy that the list's lines pick: the
// unified one (hierarchy 0, no controllers) or the v1 one holding the "cpu"
// controller. Empty when there is none.
std::string group_path(std::string_view list, bool unified) {
  while (!list.empty()) {
    const size_t line_end = std::min(list.find('\n'), list.size());
    const std::string_view line = list.substr(0, line_end);
    list.remove_prefix(std::min(line_end + 1, list.size()));
    const size_t first = line.find(':');
    const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (unified) {
      if (id == "0" && controllers.empty()) return std::string(path);
      continue;
    }
    while (!controllers.empty()) {
      const size_t comma = std::min(controllers.find(','), controllers.size());
      if (controllers.substr(0, comma) == "cpu") return std::string(path);
      controllers.remove_prefix(std::min(comma + 1, controllers.size()));
    }
  }
  return {};
}

// The fewest processors a quota allows along path and the groups above it,
// under root; 0 when none sets a limit. read_limit reads one group's
// directory.
template <typename Reader>
int tightest_along(const std::string& root, std::string path, Reader read_limit) {
  int tightest = 0;
  for (;;) {
    const int limit = read_limit(root + path);
    if (limit > 0 && (tightest == 0 || limit < tightest)) tightest = limit;
    if (path.empty() || path == "/") break;
    const size_t slash = path.find_last_of('/');
    path.resize(slash == std::string::npos ? 0 : slash);
  }
  return tightest;
}

// The processors of the affinity mask, at least 1.
int affinity_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

int processors_of_cpu_max(const char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  if (std::strncmp(line, "max", 3) == 0) return 0;
  const long long quota = number_at(line);
  if (quota <= 0) return 0;
  const char* rest = line;
  while (*rest >= '0' && *rest <= '9') ++rest;
  const long long period = (*rest == ' ' || *rest == '\t') ? number_at(rest) : default_period;
  return processors_of(quota, period > 0 ? period : default_period);
}

int usable_processors(const char* group_list, const char* unified_root, const char* cpu_v1_root) {
  const std::string list = small_file(group_list);
  int processors = affinity_processors();
  const std::string unified = group_path(list, true);
  if (!unified.empty()) {
    const int quota = tightest_along(unified_root, unified, [](const std::string& dir) {
      return processors_of_cpu_max(small_file(dir + "/cpu.max").c_str());
    });
    if (quota > 0) processors = std::min(processors, quota);
  }
  const std::string v1 = group_path(list, false);
  if (!v1.empty()) {
    const int quota = tightest_along(cpu_v1_root, v1, [](const std::string& dir) {
      const long long quota = number_at(small_file(dir + "/cpu.cfs_quota_us").c_str());
      const long long period = number_at(small_file(dir + "/cpu.cfs_period_us").c_str());
      return processors_of(quota, period);
    });
    if (quota > 0) processors = std::min(processors, quota);
  }
  return processors;
}

int usable_processors() { return usable_processors(own_groups, unified_mount, cpu_v1_mount); }

}  // namespace tov::machine
