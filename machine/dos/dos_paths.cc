// DOS path to host path mapping.
#include "machine/dos/dos_paths.h"

#include <vector>

#include "machine/dos/dos_errors.h"
#include "machine/dos/home_paths.h"
#include "machine/dos/name_aliases.h"
#include "machine/system/codepage.h"
#include "machine/system/file_calls.h"
#include "machine/pc98/sjis.h"

namespace tov::machine {

namespace {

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

// The path of a name in a host directory ("" is the current directory).
std::string path_in(const std::string& host_dir, const std::string& name) {
  if (host_dir.empty()) return name;
  return host_dir.back() == '/' ? host_dir + name : host_dir + "/" + name;
}

// True when host directory host_dir holds an entry of exactly that name.
bool has_entry(const std::string& host_dir, const std::string& name) {
  file_status st;
  return fs_lookup_lstat(path_in(host_dir, name).c_str(), &st) == 0;
}

// The entry of host_dir equal to name without regard to ASCII case, the
// first in byte order when several are; "" when there is none.
std::string entry_in_other_case(const std::string& host_dir, const std::string& name) {
  if (!has_ascii_letter(name)) return {};
  std::vector<std::string> entries;
  if (fs_lookup_list(host_dir.empty() ? "." : host_dir.c_str(), &entries) != 0) return {};
  const std::string* best = nullptr;
  for (const std::string& entry : entries)
    if (same_ignoring_case(entry, name) && (!best || entry < *best)) best = &entry;
  return best ? *best : std::string();
}

// The entry of host_dir whose alias (made among that directory's own
// entries) is dos_name; "" when there is none.
std::string entry_of_alias(const std::string& host_dir, std::string_view dos_name) {
  if (!may_be_alias(dos_name)) return {};
  std::vector<std::string> names;
  if (fs_lookup_list(host_dir.empty() ? "." : host_dir.c_str(), &names) != 0) return {};
  for (const named_entry& e : name_entries(std::move(names)))
    if (e.alias && same_dos_name(e.dos, dos_name)) return e.host;
  return {};
}

// The long name that an alias given out by the search of the current
// directory stands for, found in host_dir (exactly, or without regard to
// case unless exact), or the long name as it is, to name a new file; ""
// when the name is no such alias.
std::string long_name_in(const std::string& host_dir, std::string_view dos_name, bool exact) {
  const std::string* long_name = given_alias_target(dos_name);
  if (!long_name) return {};
  if (exact || has_entry(host_dir, *long_name)) return *long_name;
  const std::string other_case = entry_in_other_case(host_dir, *long_name);
  return other_case.empty() ? *long_name : other_case;
}

// The host name of one DOS path component in host directory host_dir; with
// exact, no entry is found without regard to case. A file's name (the last
// component) is taken first as an alias of the catalogue, so that a copy
// keeps the file's own name even where a destination holds a file named
// like the alias, and a catalogued file is found however the current
// directory changed; a directory on the way is first the real entry. A name
// that the search of host_dir handed out is always exact: it names its own
// entry or nothing, never a twin that differs from it only in case.
std::string resolve_component(const std::string& host_dir, std::string_view dos_name, bool last, bool exact,
                              bool* through_alias) {
  const std::string name = cp932_to_utf8(dos_name);
  if (name == "." || name == ".." || name.empty()) return name;
  if (!exact && handed_out_here(host_dir, dos_name, name)) exact = true;
  if (last) {
    const std::string long_name = long_name_in(host_dir, dos_name, exact);
    if (!long_name.empty()) {
      *through_alias = true;
      return long_name;
    }
  }
  if (has_entry(host_dir, name)) return name;
  if (!exact) {
    const std::string other_case = entry_in_other_case(host_dir, name);
    if (!other_case.empty()) return other_case;
  }
  std::string aliased = last ? std::string() : long_name_in(host_dir, dos_name, exact);
  if (aliased.empty()) aliased = entry_of_alias(host_dir, dos_name);
  if (aliased.empty()) return name;
  *through_alias = true;
  return aliased;
}

}  // namespace

std::size_t last_component_start(std::string_view dos_path) {
  std::size_t start = has_drive(dos_path) ? 2 : 0;
  for (std::size_t i = 0; i < dos_path.size(); ++i) {
    if (is_sjis_lead(static_cast<uint8_t>(dos_path[i]))) {
      ++i;  // the second byte is part of the character
      continue;
    }
    if (is_path_separator(dos_path[i])) start = i + 1;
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
  if (has_entry(host_dir, name)) return name;
  const std::string other_case = entry_in_other_case(host_dir, name);
  return other_case.empty() ? name : other_case;
}

int map_dos_path(std::string_view dos_path, std::string* host_path, last_component last,
                 bool* through_alias) {
  bool alias_used = false;
  if (through_alias) *through_alias = false;
  host_path->clear();
  if (dos_path.empty()) return dos_file_not_found;
  if (has_drive(dos_path)) return dos_path_not_found;
  std::string host = is_path_separator(dos_path[0]) ? "/" : "";
  std::size_t i = 0;
  if (in_home_directory(dos_path)) {
    if (!home_directory(&host)) return dos_path_not_found;
    i = 1;  // the components after "~" are found in the home directory
  }
  bool final_separator = false;
  while (i < dos_path.size()) {
    final_separator = is_path_separator(dos_path[i]);
    if (final_separator) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < dos_path.size() && !is_path_separator(dos_path[end]))
      end += is_sjis_lead(static_cast<uint8_t>(dos_path[end])) ? 2 : 1;
    if (end > dos_path.size()) end = dos_path.size();
    std::size_t next = end;
    while (next < dos_path.size() && is_path_separator(dos_path[next])) ++next;
    const bool is_last = next == dos_path.size();
    const bool exact = last == last_component::exact && is_last;
    const std::string name = resolve_component(host, dos_path.substr(i, end - i), is_last, exact, &alias_used);
    if (!host.empty() && host.back() != '/') host += '/';
    host += name;
    i = end;
  }
  if (final_separator && host.back() != '/') host += '/';
  *host_path = host;
  if (through_alias) *through_alias = alias_used;
  return 0;
}

}  // namespace tov::machine
