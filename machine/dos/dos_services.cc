// DOS file services on Linux: INT 21h AH=1Ah (find buffer), 39h (create a
// directory), 41h (delete a file), 43h (attributes), 4Eh and 4Fh (directory
// search). The search returns every regular file and directory (a symbolic
// link counts as what it names), each under its DOS name or its alias; an
// aliased entry matches the pattern by its alias or by its own name.
// Every file system call goes through the file layer.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/dos_calls.h"
#include "machine/dos/dos_errors.h"
#include "machine/dos/dos_paths.h"
#include "machine/dos/dos_records.h"
#include "machine/dos/dos_wildcard.h"
#include "machine/dos/name_aliases.h"
#include "machine/system/codepage.h"
#include "machine/system/file_calls.h"

namespace tov::machine {

namespace {

constexpr std::size_t name_capacity = find_name_bytes;  // bytes of a name, without the NUL

// The search state kept in the first bytes of the find buffer.
constexpr uint32_t search_magic = 0x464E4F54;  // identifies a state written here

// One entry of the directory snapshot taken by find first.
struct found_entry {
  char name[name_capacity + 1];  // CP932, NUL-terminated
  uint8_t attr;
  uint16_t time, date;
  uint32_t size;
};

// The snapshot of the last find first; a new one abandons the old one.
std::vector<found_entry> snapshot;
uint32_t snapshot_serial = 0;

// The buffer set by AH=1Ah.
unsigned char* find_buffer = nullptr;

// The attribute word of an entry from its host name and status.
uint8_t attributes_of(const std::string& name, const file_status& st) {
  uint8_t attr = 0;
  if (!(st.permissions & permission_owner_write)) attr |= dos_attr_read_only;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= dos_attr_hidden;
  if (st.kind == file_kind::directory) attr |= dos_attr_directory;
  if (st.kind == file_kind::regular) attr |= dos_attr_archive;
  return attr;
}

// DOS packed time and date of a host time stamp (local time, 1980 to 2107).
void pack_time(std::time_t when, uint16_t* time, uint16_t* date) {
  std::tm tm{};
  if (!localtime_r(&when, &tm) || tm.tm_year < 80) {
    *time = 0;
    *date = (1 << 5) | 1;  // 1980-01-01
    return;
  }
  if (tm.tm_year > 207) {
    *time = (23 << 11) | (59 << 5) | 29;
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  *time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  *date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

void put16(unsigned char* at, uint16_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

void put32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t get32(const unsigned char* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

// Writes entry `index` of the snapshot into the find buffer, with the state
// that lets find next continue after it.
void fill_find_buffer(std::size_t index) {
  const found_entry& e = snapshot[index];
  std::memset(find_buffer, 0, find_state_bytes);
  put32(find_buffer, search_magic);
  put32(find_buffer + 4, snapshot_serial);
  put32(find_buffer + 8, static_cast<uint32_t>(index + 1));  // next entry
  find_buffer[find_attr_offset] = e.attr;
  put16(find_buffer + find_time_offset, e.time);
  put16(find_buffer + find_date_offset, e.date);
  put32(find_buffer + find_size_offset, e.size);
  std::memset(find_buffer + find_name_offset, 0, name_capacity + 1);
  std::memcpy(find_buffer + find_name_offset, e.name, std::strlen(e.name));
}

// The rank of an entry in the search's order: "." first, ".." second, then
// the rest in the byte order of their host names.
int rank_of(const char* name) {
  if (std::strcmp(name, ".") == 0) return 0;
  if (std::strcmp(name, "..") == 0) return 1;
  return 2;
}

// AH=4Eh: takes the snapshot of the matching entries and returns the first.
int find_first(const regs* in, regs* out, const char* pattern) {
  snapshot.clear();
  ++snapshot_serial;
  if (!find_buffer || !pattern) return fail_with(out, dos_no_more_files);
  const std::string_view text(pattern);
  const std::size_t name_start = last_component_start(text);
  std::string_view dir_part = text.substr(0, name_start);
  if (has_drive(dir_part)) return fail_with(out, dos_path_not_found);
  std::string host_dir = ".";
  if (!dir_part.empty() && map_dos_path(dir_part, &host_dir) != 0)
    return fail_with(out, dos_path_not_found);
  std::vector<std::string> names;
  if (fs_list_directory(host_dir.c_str(), &names) != 0)
    return fail_with(out, dos_error_from_errno(errno));
  const std::vector<named_entry> entries = name_entries(std::move(names));
  if (dir_part.empty()) keep_given_aliases(entries);
  const std::string_view name_pattern = text.substr(name_start);
  const dos_pattern wanted = make_dos_pattern(name_pattern);
  const uint8_t mask = static_cast<uint8_t>(in->x.cx);
  const std::string prefix = host_dir == "/" ? "/" : (host_dir.back() == '/' ? host_dir : host_dir + "/");
  for (const named_entry& entry : entries) {
    if (entry.dos.size() > name_capacity) continue;
    // An entry under an alias matches by its own name too, as on the
    // long-name DOS systems: IMG_2024*.* picks IMG_20240101_123456.jpg.
    if (!dos_name_matches(wanted, entry.dos) && !(entry.alias && long_name_matches(name_pattern, entry.host)))
      continue;
    const std::string path = prefix + entry.host;
    // Only what a copy can read and a viewer can show is offered: a regular
    // file or a directory, through a symbolic link too; never a FIFO, a
    // socket, a device or a dangling link.
    file_status st;
    if (fs_stat(path.c_str(), &st) != 0) continue;
    if (st.kind != file_kind::regular && st.kind != file_kind::directory) continue;
    found_entry e{};
    std::memcpy(e.name, entry.dos.data(), entry.dos.size());
    e.attr = attributes_of(entry.host, st);
    // Hidden, system and directory entries only when the mask admits them.
    const uint8_t special = e.attr & (dos_attr_hidden | dos_attr_system | dos_attr_directory | dos_attr_volume);
    if (special & ~mask) continue;
    if (dir_part.empty()) note_handed_out(entry.host);
    pack_time(static_cast<std::time_t>(st.modified), &e.time, &e.date);
    e.size = st.kind == file_kind::directory ? 0
             : st.size > 0xFFFFFFFF            ? 0xFFFFFFFFu
                                               : static_cast<uint32_t>(st.size);
    snapshot.push_back(e);
  }
  if (snapshot.empty()) return fail_with(out, dos_no_more_files);
  std::stable_sort(snapshot.begin(), snapshot.end(),
                   [](const found_entry& a, const found_entry& b) { return rank_of(a.name) < rank_of(b.name); });
  fill_find_buffer(0);
  return succeed_with(out);
}

// AH=4Fh: the entry after the one the find buffer holds.
int find_next(regs* out) {
  if (!find_buffer || get32(find_buffer) != search_magic ||
      get32(find_buffer + 4) != snapshot_serial)
    return fail_with(out, dos_no_more_files);
  const uint32_t index = get32(find_buffer + 8);
  if (index >= snapshot.size()) return fail_with(out, dos_no_more_files);
  fill_find_buffer(index);
  return succeed_with(out);
}

// AH=39h: creates a directory.
int make_directory(regs* out, const char* path) {
  std::string host;
  const int mapped = map_dos_path(path ? path : "", &host);
  if (mapped != 0) return fail_with(out, dos_path_not_found);
  if (fs_mkdir(host.c_str(), 0777) != 0) return fail_with(out, dos_error_from_errno(errno));
  return succeed_with(out);
}

// AH=41h: deletes a file; read-only files and directories are refused. The
// file is the entry of exactly that name, or the long name of an alias:
// never another file whose name differs only in case.
int delete_file(regs* out, const char* path) {
  std::string host;
  const int mapped = map_dos_path(path ? path : "", &host, last_component::exact);
  if (mapped != 0) return fail_with(out, static_cast<uint16_t>(mapped));
  file_status st;
  if (fs_lstat(host.c_str(), &st) != 0)
    return fail_with(out, dos_error_from_errno(errno, errno_context::file));
  if (st.kind == file_kind::directory) return fail_with(out, dos_access_denied);
  if (st.kind != file_kind::symbolic_link && !(st.permissions & permission_owner_write))
    return fail_with(out, dos_access_denied);
  if (fs_unlink(host.c_str()) != 0) return fail_with(out, dos_error_from_errno(errno));
  return succeed_with(out);
}

// AH=43h: AL=0 reads the attribute word into CX, AL=1 sets it from CX.
int file_attributes(const regs* in, regs* out, const char* path) {
  std::string host;
  const int mapped = map_dos_path(path ? path : "", &host);
  if (mapped != 0) return fail_with(out, static_cast<uint16_t>(mapped));
  file_status st;
  if (fs_stat(host.c_str(), &st) != 0)
    return fail_with(out, dos_error_from_errno(errno, errno_context::file));
  if (in->h.al == 0) {
    out->x.cx = attributes_of(host_name_of(host), st);
    return succeed_with(out);
  }
  if (in->h.al != 1) return fail_with(out, dos_invalid_function);
  const uint16_t wanted = in->x.cx;
  if (wanted & (dos_attr_volume | dos_attr_directory)) return fail_with(out, dos_access_denied);
  uint32_t mode = st.permissions;
  if (wanted & dos_attr_read_only) mode &= ~permission_any_write;
  else mode |= permission_owner_write;
  if (fs_chmod(host.c_str(), static_cast<int>(mode)) != 0)
    return fail_with(out, dos_error_from_errno(errno));
  return succeed_with(out);
}

}  // namespace

int dos_file_service(const regs* in, regs* out, const seg_regs*, const void* ds_dx) {
  const char* path = static_cast<const char*>(ds_dx);
  switch (in->h.ah) {
    case 0x1A:
      find_buffer = static_cast<unsigned char*>(const_cast<void*>(ds_dx));
      return succeed_with(out);
    case 0x39:
      return make_directory(out, path);
    case 0x41:
      return delete_file(out, path);
    case 0x43:
      return file_attributes(in, out, path);
    case 0x4E:
      return find_first(in, out, path);
    case 0x4F:
      return find_next(out);
    default:
      return fail_with(out, dos_invalid_function);
  }
}

}  // namespace tov::machine
