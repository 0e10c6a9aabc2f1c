// DOS path to host path mapping.
#include "machine/dos/dos_paths.h"

#include <vector>

#include "machine/host/codepage.h"
#include "machine/host/file_calls.h"
#include "machine/pc98/sjis.h"

namespace tov::machine {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_ascii_letter(const std::string& name) {
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

// Equal without regard to ASCII case (on UTF-8 names: every byte of a
// multi-byte character is 80h or above, so only ASCII letters fold).
bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::size_t last_component_start(std::string_view dos_path) {
  std::size_t start = has_drive(dos_path) ? 2 : 0;
  for (std::size_t i = 0; i < dos_path.size(); ++i) {
    if (is_sjis_lead(static_cast<uint8_t>(dos_path[i]))) {
      ++i;  // the second byte is part of the character
      continue;
    }
    if (is_separator(dos_path[i])) start = i + 1;
  }
  return start;
}

bool has_drive(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return false;
  const char c = dos_path[0];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string find_entry_name(const std::string& host_dir, const std::string& name) {
  if (name == "." || name == ".." || name.empty()) return name;
  const std::string dir = host_dir.empty() ? "." : host_dir;
  const std::string candidate = dir == "/" ? "/" + name : dir + "/" + name;
  file_status st;
  if (fs_lookup_lstat(candidate.c_str(), &st) == 0) return name;
  if (!has_ascii_letter(name)) return name;
  std::vector<std::string> entries;
  if (fs_lookup_list(dir.c_str(), &entries) != 0) return name;
  const std::string* best = nullptr;
  for (const std::string& entry : entries)
    if (same_ignoring_case(entry, name) && (!best || entry < *best)) best = &entry;
  return best ? *best : name;
}

int map_dos_path(std::string_view dos_path, std::string* host_path) {
  host_path->clear();
  if (dos_path.empty()) return 2;
  if (has_drive(dos_path)) return 3;
  std::string host = is_separator(dos_path[0]) ? "/" : "";
  std::size_t i = 0;
  bool final_separator = false;
  while (i < dos_path.size()) {
    final_separator = is_separator(dos_path[i]);
    if (final_separator) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < dos_path.size() && !is_separator(dos_path[end]))
      end += is_sjis_lead(static_cast<uint8_t>(dos_path[end])) ? 2 : 1;
    if (end > dos_path.size()) end = dos_path.size();
    const std::string name = find_entry_name(host, cp932_to_utf8(dos_path.substr(i, end - i)));
    if (!host.empty() && host.back() != '/') host += '/';
    host += name;
    i = end;
  }
  if (final_separator && host.back() != '/') host += '/';
  *host_path = host;
  return 0;
}

}  // namespace tov::machine
