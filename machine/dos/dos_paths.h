// DOS paths on the host: the system keeps paths in DOS syntax (CP932 bytes,
// "\" or "/" between components, relative to the current directory); the
// machine maps them to host paths (UTF-8, "/") just before a file system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tov::machine {

// True for a separator between the components of a DOS path: "\" as on
// DOS, and "/" as users of this host write it.
constexpr bool is_path_separator(char c) { return c == '\\' || c == '/'; }

// Where the last component of a DOS path begins: just after its last "\",
// "/" or drive colon, or 0 when there is none. Second bytes of two-byte
// characters are never taken for separators.
std::size_t last_component_start(std::string_view dos_path);

// True when the DOS path names a drive ("A:" at its start).
bool has_drive(std::string_view dos_path);

// How the last component of a DOS path is found.
enum class last_component : uint8_t {
  any_case,  // as every other component: exactly, else without regard to case
  exact,     // only the entry of exactly that name (or the long name of an
             // alias): what is deleted or checked is never a case-insensitive
             // guess at another file
};

// Maps a DOS path to a host path. Each component is found in its directory
// as the entry of that name converted from CP932 to UTF-8, exactly, then
// without regard to ASCII case (the first in byte order when several fit;
// never for a name that the search of that directory handed out, which
// stands for its own entry only);
// else, when it is an alias that the search of the current directory gave
// out, as the long name it stands for; else, when it is the alias of one of
// that directory's own entries, as that entry. The last component, a file's
// name, is first taken as an alias of the search, so that the long name it
// stands for also names a new file (a copy keeps the file's own name). A
// component that is not found stays as given, so a new file or directory can
// be named. through_alias, when given, says whether an alias was resolved.
// A path that begins with "~/" lies in the home directory (home_paths.h).
// Returns 0, or the DOS error code (dos_errors.h): dos_path_not_found for a
// path with a drive (there are no drives on this host) and for one in the
// home directory when HOME is not set, dos_file_not_found for an empty path.
int map_dos_path(std::string_view dos_path, std::string* host_path,
                 last_component last = last_component::any_case, bool* through_alias = nullptr);

// The entry of host directory host_dir that the UTF-8 name names: the name
// itself when it exists, else an entry equal to it without regard to ASCII
// case, else the name unchanged.
std::string find_entry_name(const std::string& host_dir, const std::string& name);

}  // namespace tov::machine
