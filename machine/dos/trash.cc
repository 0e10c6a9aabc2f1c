// The freedesktop Trash: the Trash directory for a file's file system, the
// .trashinfo created exclusively under a free name, the file renamed into
// files/, and the tickets of this run through which a file comes back.
// Every file system call goes through the file layer, counted in the scope
// "trash".
#include "machine/dos/trash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/dos/dos_paths.h"
#include "machine/dos/file_identity.h"
#include "machine/dos/host_paths.h"
#include "machine/system/clock.h"
#include "machine/system/fault_injection.h"
#include "machine/system/file_calls.h"
#include "machine/system/user_directories.h"

namespace tov::machine {

namespace {

constexpr std::size_t host_path_bytes = 4096;  // PATH_MAX
constexpr std::size_t host_name_bytes = 256;   // NAME_MAX and its NUL
constexpr std::string_view info_suffix = ".trashinfo";
constexpr uint32_t sticky_bit = 01000;
constexpr int name_attempts = 10000;  // name, name.2, ... name.10000

// The Trash directories this run put files into; a ticket names one.
constexpr int trash_dir_slots = 4;
char trash_dirs[trash_dir_slots][host_path_bytes];

// One file this run put into a Trash.
struct trash_ticket {
  bool used;
  int dir;                      // its Trash: an index of trash_dirs
  char name[host_name_bytes];   // its name in files/ (and, with ".trashinfo", in info/)
  file_identity identity;       // the file as it lies there
};
trash_ticket tickets[trash_tickets];

// The path of a name in a directory.
std::string path_in(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The path as the Trash's Path= key holds it: every byte but the unreserved
// ones of a URI and "/" written as %XX.
std::string percent_encoded(const std::string& path) {
  std::string out;
  for (const char ch : path) {
    const auto byte = static_cast<unsigned char>(ch);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~' || byte == '/';
    if (plain) {
      out += ch;
      continue;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", byte);
    out += hex;
  }
  return out;
}

// A directory of this user's at path, made (mode 0700) when missing: true
// when it is a real directory (no symbolic link) that the user owns.
bool own_directory(const std::string& path, uint32_t uid) {
  file_status st;
  if (fs_lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || (fs_mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)) return false;
    if (fs_lstat(path.c_str(), &st) != 0) return false;
  }
  return st.kind == file_kind::directory && st.owner == uid;
}

// The device of the nearest existing directory on the way to path.
bool device_on_the_way(std::string path, uint64_t* device) {
  for (;;) {
    file_status st;
    if (fs_stat(path.c_str(), &st) == 0) {
      *device = st.device;
      return true;
    }
    const std::string parent = parent_directory(path);
    if (parent == path || parent == ".") return false;
    path = parent;
  }
}

// The top directory of the file system that holds the directory dir (of
// that device): the highest directory above it on the same device.
std::string top_directory_of(std::string dir, uint64_t device) {
  while (dir != "/") {
    const std::string parent = parent_directory(dir);
    file_status st;
    if (fs_stat(parent.c_str(), &st) != 0 || st.device != device) break;
    dir = parent;
  }
  return dir;
}

// A name for the file in the trash: the file's own name, cut (at a UTF-8
// character's start) so that its .trashinfo's name fits a name's bytes,
// then ".N" for the n-th attempt.
std::string trash_name(const std::string& name, int attempt) {
  const std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
  const std::size_t room = host_name_bytes - 1 - info_suffix.size() - suffix.size();
  std::string base = name;
  if (base.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return base + suffix;
}

// Claims a free name in the Trash: its .trashinfo created exclusively (the
// Trash's lock), with no file of that name in files/. The open .trashinfo's
// descriptor, or -1.
int claim_name(const std::string& trash, const std::string& own_name, std::string* name) {
  for (int attempt = 1; attempt <= name_attempts; ++attempt) {
    *name = trash_name(own_name, attempt);
    const std::string info = path_in(trash, "info/" + *name + std::string(info_suffix));
    const int fd = fs_open(info.c_str(), open_kind::write_new_private);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    file_status st;
    if (fs_lstat(path_in(trash, "files/" + *name).c_str(), &st) != 0 && errno == ENOENT) return fd;
    fs_close(fd);
    fs_unlink(info.c_str());
  }
  return -1;
}

// Writes the .trashinfo of a file and closes it: 0, or -1 when it is not
// whole on disk.
int write_info(int fd, const std::string& original) {
  const std::string text = "[Trash Info]\nPath=" + percent_encoded(original) +
                           "\nDeletionDate=" + local_time_text(false) + "\n";
  int result = fs_write_all(fd, text.data(), text.size());
  if (result == 0) result = fs_fsync(fd);
  if (fs_close(fd) != 0) result = -1;
  return result;
}

// True when a ticket in use names the Trash directory of slot i.
bool slot_in_use(int i) {
  for (const trash_ticket& t : tickets)
    if (t.used && t.dir == i) return true;
  return false;
}

// The slot of a Trash directory, noted when new (in a slot no ticket
// names); -1 when none is left.
int trash_dir_slot(const std::string& trash) {
  if (trash.size() >= host_path_bytes) return -1;
  for (int i = 0; i < trash_dir_slots; ++i)
    if (trash == trash_dirs[i]) return i;
  for (int i = 0; i < trash_dir_slots; ++i)
    if (!slot_in_use(i)) {
      std::memcpy(trash_dirs[i], trash.c_str(), trash.size() + 1);
      return i;
    }
  return -1;
}

// A ticket for a file now in the Trash under name; no_ticket when the
// table or the Trash directories are full, or its name is too long.
int new_ticket(const std::string& trash, const std::string& name) {
  const int dir = trash_dir_slot(trash);
  if (dir < 0 || name.size() >= host_name_bytes) return no_ticket;
  for (int t = 0; t < trash_tickets; ++t) {
    trash_ticket& ticket = tickets[t];
    if (ticket.used) continue;
    if (!identity_of_entry(path_in(trash, "files/" + name), &ticket.identity)) return no_ticket;
    ticket.used = true;
    ticket.dir = dir;
    std::memcpy(ticket.name, name.c_str(), name.size() + 1);
    return t;
  }
  return no_ticket;
}

// The ticket's record, or nullptr for no ticket in use.
trash_ticket* ticket_of(int ticket) {
  if (ticket < 0 || ticket >= trash_tickets || !tickets[ticket].used) return nullptr;
  return &tickets[ticket];
}

}  // namespace

std::string top_directory_trash(const std::string& top, uint32_t uid) {
  const std::string uid_text = std::to_string(uid);
  const std::string shared = path_in(top, ".Trash");
  file_status st;
  if (fs_lstat(shared.c_str(), &st) == 0 && st.kind == file_kind::directory && (st.permissions & sticky_bit)) {
    const std::string mine = path_in(shared, uid_text);
    if (own_directory(mine, uid)) return mine;
  }
  const std::string own = path_in(top, ".Trash-" + uid_text);
  return own_directory(own, uid) ? own : std::string();
}

std::string trash_for(const std::string& absolute_path, uint64_t device) {
  const uint32_t uid = user_id();
  const std::string data = data_home();
  uint64_t home_device = 0;
  if (!data.empty() && device_on_the_way(path_in(data, "Trash"), &home_device) && home_device == device) {
    const std::string trash = path_in(data, "Trash");
    if (make_private_directories(path_in(trash, "files")) != 0 ||
        make_private_directories(path_in(trash, "info")) != 0)
      return {};
    return trash;
  }
  const std::string top = top_directory_of(parent_directory(absolute_path), device);
  const std::string trash = top_directory_trash(top, uid);
  if (trash.empty() || !own_directory(path_in(trash, "files"), uid) || !own_directory(path_in(trash, "info"), uid))
    return {};
  return trash;
}

int trash_dos_file(const char* dos_path, int* ticket) {
  fault_scope scope("trash");
  *ticket = no_ticket;
  std::string host;
  if (!dos_path || map_dos_path(dos_path, &host, last_component::exact) != 0) return trash_unavailable;
  file_status st;
  if (fs_lstat(host.c_str(), &st) != 0 || st.kind == file_kind::directory) return trash_unavailable;
  // A read-only file is not removed (as DOS refuses to delete one); a
  // symbolic link has no write bit of its own.
  if (st.kind != file_kind::symbolic_link && !(st.permissions & permission_owner_write)) return trash_unavailable;
  const std::string original = absolute_of(host);
  if (original.empty()) return trash_unavailable;
  const std::string trash = trash_for(original, st.device);
  if (trash.empty()) return trash_unavailable;

  std::string name;
  const int info_fd = claim_name(trash, host_name_of(original), &name);
  if (info_fd < 0) return trash_unavailable;
  const std::string info = path_in(trash, "info/" + name + std::string(info_suffix));
  if (write_info(info_fd, original) != 0 || fs_move_no_replace(original.c_str(), path_in(trash, "files/" + name).c_str()) != 0) {
    fs_unlink(info.c_str());
    return trash_unavailable;
  }
  *ticket = new_ticket(trash, name);
  return trash_done;
}

int restore_trashed(int ticket, const char* dos_path) {
  fault_scope scope("trash");
  trash_ticket* t = ticket_of(ticket);
  if (!t) return restore_changed;
  std::string home;
  if (!dos_path || map_dos_path(dos_path, &home) != 0) return restore_failed;
  file_status st;
  if (fs_lstat(home.c_str(), &st) == 0) return restore_in_the_way;
  const std::string trash = trash_dirs[t->dir];
  const std::string trashed = path_in(trash, std::string("files/") + t->name);
  file_identity now;
  if (!identity_of_entry(trashed, &now) || !same_identity(now, t->identity)) return restore_changed;
  if (fs_move_no_replace(trashed.c_str(), home.c_str()) != 0)
    return errno == EEXIST ? restore_in_the_way : restore_failed;
  // The file is back; a .trashinfo that stays would only name nothing.
  fs_unlink(path_in(trash, std::string("info/") + t->name + std::string(info_suffix)).c_str());
  return restore_done;
}

void forget_trashed(int ticket) {
  if (trash_ticket* t = ticket_of(ticket)) t->used = false;
}

void forget_all_trashed() {
  for (trash_ticket& t : tickets) t.used = false;
  for (auto& dir : trash_dirs) dir[0] = '\0';
}

std::string trashed_path(int ticket) {
  const trash_ticket* t = ticket_of(ticket);
  return t ? path_in(trash_dirs[t->dir], std::string("files/") + t->name) : std::string();
}

}  // namespace tov::machine
