// The file layer's system calls: one wrapper each, with the fault check
// before the call, EINTR looped and short writes completed.
#include "machine/system/file_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/system/fault_injection.h"

namespace tov::machine {

namespace {

// open(2) with flags and the mode of a new file, looping on EINTR.
int open_with_flags(const char* host_path, int flags, mode_t mode = 0666) {
  for (;;) {
    if (fault_fires("open")) {
      if (errno == EINTR) continue;
      return -1;
    }
    const int fd = ::open(host_path, flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// The open(2) flags of a kind of opening. O_EXCL also refuses a symbolic
// link in the name's place, dangling or not.
int flags_of(open_kind kind) {
  switch (kind) {
    case open_kind::read: return O_RDONLY | O_NONBLOCK | O_NOCTTY;
    case open_kind::write_truncate: return O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK;
    case open_kind::write_new: return O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK;
    case open_kind::write_in_place: return O_WRONLY | O_NONBLOCK;
    case open_kind::write_new_private: return O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK;
    case open_kind::append_private: return O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK;
  }
  return O_RDONLY | O_NONBLOCK;
}

// A status in the machine's terms.
void fill_status(const struct stat& st, file_status* out) {
  out->kind = S_ISREG(st.st_mode)   ? file_kind::regular
              : S_ISDIR(st.st_mode) ? file_kind::directory
              : S_ISLNK(st.st_mode) ? file_kind::symbolic_link
              : S_ISFIFO(st.st_mode) ? file_kind::fifo
              : S_ISSOCK(st.st_mode) ? file_kind::socket
              : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? file_kind::device
                                    : file_kind::other;
  out->permissions = static_cast<uint32_t>(st.st_mode & 07777);
  out->size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  out->modified = static_cast<int64_t>(st.st_mtime);
  out->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out->changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  out->device = static_cast<uint64_t>(st.st_dev);
  out->inode = static_cast<uint64_t>(st.st_ino);
  out->accessed_ns = static_cast<int64_t>(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
  out->owner = static_cast<uint32_t>(st.st_uid);
}

// The mode of a file that a kind of opening creates.
mode_t mode_of(open_kind kind) {
  return kind == open_kind::write_new_private || kind == open_kind::append_private ? 0600 : 0666;
}

// The path under /proc/self/fd that stands for an open descriptor.
void descriptor_path(int fd, char (&path)[40]) { std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd); }

// Calls a stat function and converts its answer.
template <typename Call>
int status_of(Call call, file_status* out) {
  struct stat st;
  if (call(&st) != 0) return -1;
  fill_status(st, out);
  return 0;
}

}  // namespace

int fs_open(const char* host_path, open_kind kind) {
  const int fd = open_with_flags(host_path, flags_of(kind), mode_of(kind));
  if (fd < 0) return fd;
  // Opened without waiting; read and written as every file is.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (kind != open_kind::read) return fd;
  // A directory opens for reading on Linux; as on DOS, it is no file.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

int fs_open_unnamed(const char* host_dir) {
  const int fd = fault_fires("tmpfile") ? -1 : open_with_flags(host_dir, O_TMPFILE | O_WRONLY);
  if (fd < 0) {
    if (errno == EISDIR) errno = EOPNOTSUPP;  // a kernel that has no such files
    return -1;
  }
  // Naming it later by descriptor needs a capability most users lack;
  // /proc/self/fd serves everyone, and where it does not show the file, a
  // named temporary file is the safe choice.
  char path[40];
  descriptor_path(fd, path);
  struct stat st;
  if (::stat(path, &st) != 0) {
    ::close(fd);
    errno = EOPNOTSUPP;
    return -1;
  }
  return fd;
}

int fs_link_unnamed(int fd, const char* to) {
  if (!fault_fires("link") && ::linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return -1;
  if (fault_fires("link")) return -1;
  char path[40];
  descriptor_path(fd, path);
  return ::linkat(AT_FDCWD, path, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int fs_duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

std::FILE* fs_stream(int fd, const char* mode) { return ::fdopen(fd, mode); }

int fs_fill_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, which is fd: the ones below it are open. Not
    // close-on-exec: the programs TOV starts inherit it as theirs.
    int opened;
    do {
      opened = ::open("/dev/null", O_RDWR);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return -1;
    if (opened != fd) {
      const int moved = ::dup2(opened, fd);
      ::close(opened);
      if (moved != fd) return -1;
    }
  }
  return 0;
}

long fs_read(int fd, void* buffer, std::size_t size) {
  for (;;) {
    if (fault_fires("read")) {
      if (errno == EINTR) continue;
      return -1;
    }
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

int fs_write_all(int fd, const void* buffer, std::size_t size) {
  const char* bytes = static_cast<const char*>(buffer);
  if (fault_fires("write") && errno != EINTR) return -1;
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int fs_truncate(int fd, long length) {
  for (;;) {
    if (fault_fires("write")) {
      if (errno == EINTR) continue;
      return -1;
    }
    const int result = ::ftruncate(fd, static_cast<off_t>(length));
    if (result == 0 || errno != EINTR) return result;
  }
}

namespace {

// A time in nanoseconds since the epoch as a timespec (times before 1970
// too: the nanoseconds are never negative).
timespec timespec_of(int64_t ns) {
  int64_t seconds = ns / 1000000000;
  int64_t rest = ns % 1000000000;
  if (rest < 0) {
    rest += 1000000000;
    --seconds;
  }
  return {static_cast<time_t>(seconds), static_cast<long>(rest)};
}

}  // namespace

int fs_set_times(int fd, int64_t accessed_ns, int64_t modified_ns) {
  if (fault_fires("times")) return -1;
  const timespec times[2] = {timespec_of(accessed_ns), timespec_of(modified_ns)};
  return ::futimens(fd, times);
}

int fs_fsync(int fd) {
  for (;;) {
    if (fault_fires("fsync")) {
      if (errno == EINTR) continue;
      return -1;
    }
    const int result = ::fsync(fd);
    if (result == 0 || errno != EINTR) return result;
  }
}

int fs_close(int fd) {
  if (fault_fires("close")) {
    const int err = errno;
    ::close(fd);  // the descriptor is released as a failing close releases it
    errno = err;
    return -1;
  }
  return ::close(fd);
}

long fs_lseek(int fd, long offset, int whence) {
  if (fault_fires("seek")) return -1;
  return static_cast<long>(::lseek(fd, static_cast<off_t>(offset), whence));
}

int fs_rename(const char* from, const char* to) {
  if (fault_fires("rename")) return -1;
  return ::rename(from, to);
}

int fs_rename_noreplace(const char* from, const char* to) {
  if (fault_fires("rename")) return -1;
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int fs_link(const char* from, const char* to) {
  if (fault_fires("link")) return -1;
  return ::link(from, to);
}

int fs_move_no_replace(const char* from, const char* to) {
  if (fs_rename_noreplace(from, to) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  if (fs_link(from, to) != 0) return -1;
  if (fs_unlink(from) == 0) return 0;
  const int err = errno;
  fs_unlink(to);  // the entry keeps its one old name
  errno = err;
  return -1;
}

int fs_unlink(const char* host_path) {
  if (fault_fires("unlink")) return -1;
  return ::unlink(host_path);
}

int fs_mkdir(const char* host_path, int mode) {
  if (fault_fires("mkdir")) return -1;
  return ::mkdir(host_path, static_cast<mode_t>(mode));
}

int fs_chmod(const char* host_path, int mode) {
  if (fault_fires("chmod")) return -1;
  return ::chmod(host_path, static_cast<mode_t>(mode));
}

int fs_stat(const char* host_path, file_status* st) {
  if (fault_fires("stat")) return -1;
  return status_of([&](struct stat* s) { return ::stat(host_path, s); }, st);
}

int fs_lstat(const char* host_path, file_status* st) {
  if (fault_fires("stat")) return -1;
  return status_of([&](struct stat* s) { return ::lstat(host_path, s); }, st);
}

int fs_fstat(int fd, file_status* st) {
  if (fault_fires("stat")) return -1;
  return status_of([&](struct stat* s) { return ::fstat(fd, s); }, st);
}

int fs_peek_open(const char* host_path) {
  int fd;
  for (;;) {
    if (fault_fires("peek")) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A look at the header is no use of the file: its access time stays
    // (O_NOATIME, allowed on the user's own files), so a move still keeps
    // the time the file was last really read.
    fd = ::open(host_path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(host_path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) break;
  }
  if (fd < 0) return -1;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) err = errno;
  else if (S_ISDIR(st.st_mode)) err = EISDIR;
  else if (!S_ISREG(st.st_mode)) err = ENXIO;
  if (err != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

long fs_peek_read(int fd, uint64_t offset, void* buffer, std::size_t size) {
  for (;;) {
    if (fault_fires("peek")) {
      if (errno == EINTR) continue;
      return -1;
    }
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

void fs_peek_close(int fd) {
  fault_fires("peek");  // counted; the descriptor goes either way
  ::close(fd);
}

int fs_recheck_stat(const char* host_path, file_status* st) {
  if (fault_fires("recheck")) return -1;
  return status_of([&](struct stat* s) { return ::stat(host_path, s); }, st);
}

int fs_executable(const char* host_path) {
  if (fault_fires("stat")) return -1;
  return ::access(host_path, X_OK);
}

namespace {

// Lists a directory; the fault kind is the caller's.
int list_directory(const char* kind, const char* host_path, std::vector<std::string>* names) {
  names->clear();
  if (fault_fires(kind)) return -1;
  DIR* dir = ::opendir(host_path);
  if (!dir) return -1;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    names->emplace_back(entry->d_name);
  }
  const int err = errno;
  ::closedir(dir);
  if (err) {
    errno = err;
    return -1;
  }
  return 0;
}

}  // namespace

int fs_list_directory(const char* host_path, std::vector<std::string>* names) {
  return list_directory("opendir", host_path, names);
}

int fs_lookup_lstat(const char* host_path, file_status* st) {
  if (fault_fires("lookup")) return -1;
  return status_of([&](struct stat* s) { return ::lstat(host_path, s); }, st);
}

int fs_lookup_list(const char* host_path, std::vector<std::string>* names) {
  return list_directory("lookup", host_path, names);
}

int fs_lookup_link(const char* host_path, std::string* target) {
  if (fault_fires("lookup")) return -1;
  char buffer[4096];
  const ssize_t n = ::readlink(host_path, buffer, sizeof buffer);
  if (n < 0) return -1;
  if (static_cast<std::size_t>(n) == sizeof buffer) {
    errno = ENAMETOOLONG;
    return -1;
  }
  target->assign(buffer, static_cast<std::size_t>(n));
  return 0;
}

int fs_lookup_real_directory(const char* host_path, std::string* real) {
  if (fault_fires("lookup")) return -1;
  char* resolved = ::realpath(host_path, nullptr);
  if (!resolved) return -1;
  real->assign(resolved);
  std::free(resolved);
  return 0;
}

int fs_sweep_list(const char* host_path, std::vector<std::string>* names) {
  return list_directory("sweep", host_path, names);
}

int fs_sweep_lstat(const char* host_path, file_status* st) {
  if (fault_fires("sweep")) return -1;
  return status_of([&](struct stat* s) { return ::lstat(host_path, s); }, st);
}

int fs_sync_parent_directory(const char* host_path) {
  const std::string dir = parent_directory(host_path);
  const int fd = open_with_flags(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -1;
  int result = fs_fsync(fd);
  // A directory whose file system cannot sync it has nothing to lose here.
  if (result != 0 && errno == EINVAL) result = 0;
  const int err = errno;
  if (fs_close(fd) != 0) return -1;
  errno = err;
  return result;
}

int process_id() { return static_cast<int>(::getpid()); }

std::string current_directory() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}


namespace {

// Reads the boot id: 32 hexadecimal digits once its dashes are gone.
std::string read_boot_id() {
  int fd;
  do {
    fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return "";
  char text[64];
  ssize_t n;
  do {
    n = ::read(fd, text, sizeof text);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  std::string id;
  for (ssize_t i = 0; i < n; ++i) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) id += c;
    else if (c != '-' && c != '\n') return "";
  }
  return id.size() == 32 ? id : "";
}

}  // namespace

const std::string& host_boot_id() {
  static const std::string id = read_boot_id();
  return id;
}

uint64_t pid_namespace_id() {
  static const uint64_t id = [] {
    struct stat st;
    return ::stat("/proc/self/ns/pid", &st) == 0 ? static_cast<uint64_t>(st.st_ino) : uint64_t{0};
  }();
  return id;
}

std::string parent_directory(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string host_name_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tov::machine
