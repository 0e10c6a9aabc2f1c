// The file layer: every file system call of the system, the fault injection
// that tests use on them, and the FILE* streams of DOS paths with their text
// translation, committed closes and whole-file replacements.
#include "machine/file_layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "machine/dos_paths.h"
#include "machine/file_calls.h"

namespace tov::machine {

namespace {

// ---------------------------------------------------------------------------
// Fault injection.

// One armed fault: the remaining-th call of its kind fails with err.
struct fault_record {
  char kind[12];  // "open", "read", "write", ... ("" when unused)
  int remaining;  // calls of the kind until it fires
  int err;        // errno it fails with
};

constexpr int fault_slots = 32;
fault_record faults[fault_slots];

// True when a call of this kind is to fail now; errno is set to its error.
bool fault_fires(const char* kind) {
  bool fired = false;
  int err = 0;
  for (fault_record& f : faults) {
    if (!f.kind[0] || std::strcmp(f.kind, kind) != 0) continue;
    if (--f.remaining == 0) {
      if (!fired) err = f.err;
      fired = true;
      f.kind[0] = '\0';
    }
  }
  if (fired) errno = err;
  return fired;
}

// The errno names TOV_FAULTS accepts besides numbers.
struct errno_name {
  const char* name;
  int value;
};
constexpr errno_name errno_names[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EPERM", EPERM},
    {"EINTR", EINTR},   {"EEXIST", EEXIST}, {"ENOENT", ENOENT}, {"EROFS", EROFS},
    {"EDQUOT", EDQUOT}, {"EMFILE", EMFILE}, {"ENOTDIR", ENOTDIR}, {"EISDIR", EISDIR},
};

// Reads an errno given as a number or a name; 0 when it is neither.
int parse_errno(const std::string& text) {
  for (const errno_name& e : errno_names)
    if (text == e.name) return e.value;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value <= 0 || value > 4095) return 0;
  return static_cast<int>(value);
}

// ---------------------------------------------------------------------------
// Open streams of DOS paths.

constexpr std::size_t path_capacity = 4096;
constexpr std::size_t raw_capacity = 4096;

// One open stream: its descriptor, its translation and its host path.
// The buffer of a binary stream: a file copied in blocks of 1024 bytes then
// costs one system call per 128 KiB instead of one per 4 KiB.
constexpr std::size_t binary_buffer_bytes = 128 * 1024;

struct stream_record {
  bool used;
  std::FILE* stream;
  int fd;
  bool text;                      // DOS text translation
  bool writing;                   // opened for writing
  bool ended;                     // text reading met Ctrl-Z
  int pending_error;              // errno of a failed read not yet reported
  unsigned char raw[raw_capacity];  // text reading: bytes read, not yet translated
  std::size_t raw_pos, raw_len;
  bool replacement;               // a temporary file that replaces target_path
  char host_path[path_capacity];  // the file written (the temporary for a replacement)
  char target_path[path_capacity];
  char buffer[binary_buffer_bytes];  // binary streams: the stream's buffer
};

constexpr int stream_slots = 16;
stream_record streams[stream_slots];

// Temporary files of replacements not yet renamed or removed; removed at exit.
constexpr int leftover_slots = 8;
char leftovers[leftover_slots][path_capacity];
bool leftover_cleanup_registered = false;

stream_record* record_of(std::FILE* stream) {
  for (stream_record& r : streams)
    if (r.used && r.stream == stream) return &r;
  return nullptr;
}

stream_record* free_record() {
  for (stream_record& r : streams)
    if (!r.used) return &r;
  return nullptr;
}

// Copies a path into a fixed field; false when it does not fit.
bool store_path(char* field, const std::string& path) {
  if (path.size() >= path_capacity) return false;
  std::memcpy(field, path.c_str(), path.size() + 1);
  return true;
}

void remember_leftover(const char* path) {
  for (auto& slot : leftovers)
    if (!slot[0]) {
      std::strcpy(slot, path);
      return;
    }
}

void forget_leftover(const char* path) {
  for (auto& slot : leftovers)
    if (slot[0] && std::strcmp(slot, path) == 0) slot[0] = '\0';
}

// The next raw byte of a text stream, or -1 at the end, -2 on a read error.
int next_raw_byte(stream_record* r, bool consume) {
  if (r->raw_pos == r->raw_len) {
    const long n = fs_read(r->fd, r->raw, sizeof r->raw);
    if (n < 0) {
      r->pending_error = errno;
      return -2;
    }
    r->raw_pos = 0;
    r->raw_len = static_cast<std::size_t>(n);
    if (n == 0) return -1;
  }
  const int byte = r->raw[r->raw_pos];
  if (consume) ++r->raw_pos;
  return byte;
}

// Stream read: bytes as stored (binary) or DOS text turned into C text.
ssize_t stream_read(void* cookie, char* buffer, std::size_t size) {
  auto* r = static_cast<stream_record*>(cookie);
  if (!r->text) return fs_read(r->fd, buffer, size);
  if (r->pending_error) {
    errno = r->pending_error;
    r->pending_error = 0;
    return -1;
  }
  std::size_t n = 0;
  while (n < size && !r->ended) {
    const int byte = next_raw_byte(r, true);
    if (byte == -1) break;
    if (byte == -2) {
      if (n > 0) break;  // the error is reported by the next read
      errno = r->pending_error;
      r->pending_error = 0;
      return -1;
    }
    if (byte == 0x1A) {
      r->ended = true;
      break;
    }
    if (byte == '\r' && next_raw_byte(r, false) == '\n') continue;  // the LF follows
    buffer[n++] = static_cast<char>(byte);
  }
  return static_cast<ssize_t>(n);
}

// Stream write: bytes as given (binary) or each LF written as CR LF.
ssize_t stream_write(void* cookie, const char* buffer, std::size_t size) {
  auto* r = static_cast<stream_record*>(cookie);
  if (!r->text) return fs_write_all(r->fd, buffer, size) == 0 ? static_cast<ssize_t>(size) : 0;
  char out[2 * 1024];
  std::size_t done = 0;
  while (done < size) {
    std::size_t used = 0;
    while (done < size && used + 2 <= sizeof out) {
      if (buffer[done] == '\n') out[used++] = '\r';
      out[used++] = buffer[done++];
    }
    if (fs_write_all(r->fd, out, used) != 0) return 0;
  }
  return static_cast<ssize_t>(size);
}

// Stream seek: any position in binary mode; text streams only rewind.
int stream_seek(void* cookie, off64_t* offset, int whence) {
  auto* r = static_cast<stream_record*>(cookie);
  if (r->text && !(whence == SEEK_SET && *offset == 0)) {
    errno = EINVAL;
    return -1;
  }
  const long at = fs_lseek(r->fd, static_cast<long>(*offset), whence);
  if (at < 0) return -1;
  r->raw_pos = r->raw_len = 0;
  r->ended = false;
  *offset = at;
  return 0;
}

// Stream close: closes the descriptor and frees the record.
int stream_close(void* cookie) {
  auto* r = static_cast<stream_record*>(cookie);
  const int result = fs_close(r->fd);
  r->used = false;
  r->stream = nullptr;
  return result == 0 ? 0 : -1;
}

// Opens a stream on a host path with open(2) flags.
std::FILE* open_stream(const std::string& host_path, int flags, bool text, bool writing) {
  stream_record* r = free_record();
  if (!r) {
    errno = EMFILE;
    return nullptr;
  }
  if (!store_path(r->host_path, host_path)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  const int fd = fs_open(host_path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  r->used = true;
  r->fd = fd;
  r->text = text;
  r->writing = writing;
  r->ended = false;
  r->pending_error = 0;
  r->raw_pos = r->raw_len = 0;
  r->replacement = false;
  r->target_path[0] = '\0';
  const cookie_io_functions_t functions = {stream_read, stream_write, stream_seek, stream_close};
  r->stream = fopencookie(r, writing ? "w" : "r", functions);
  if (!r->stream) {
    const int err = errno;
    fs_close(fd);
    r->used = false;
    errno = err;
    return nullptr;
  }
  if (!text) setvbuf(r->stream, r->buffer, _IOFBF, sizeof r->buffer);
  return r->stream;
}

// The directory part of a host path ("." when there is none).
std::string parent_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Flushes, checks, syncs (when written) and closes a stream of ours.
// True when every step succeeded; the stream is closed in either case.
bool flush_sync_close(std::FILE* stream, stream_record* r) {
  bool ok = std::fflush(stream) == 0;
  if (std::ferror(stream)) ok = false;
  if (r->writing && fs_fsync(r->fd) != 0) ok = false;
  if (std::fclose(stream) != 0) ok = false;
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// The wrapped calls.

int fs_open(const char* host_path, int flags, int mode) {
  for (;;) {
    if (fault_fires("open")) {
      if (errno == EINTR) continue;
      return -1;
    }
    const int fd = ::open(host_path, flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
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

int fs_stat(const char* host_path, struct stat* st) {
  if (fault_fires("stat")) return -1;
  return ::stat(host_path, st);
}

int fs_lstat(const char* host_path, struct stat* st) {
  if (fault_fires("stat")) return -1;
  return ::lstat(host_path, st);
}

int fs_access(const char* host_path, int how) {
  if (fault_fires("stat")) return -1;
  return ::access(host_path, how);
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

int fs_lookup_lstat(const char* host_path, struct stat* st) {
  if (fault_fires("lookup")) return -1;
  return ::lstat(host_path, st);
}

int fs_lookup_list(const char* host_path, std::vector<std::string>* names) {
  return list_directory("lookup", host_path, names);
}

int fs_sync_parent_directory(const char* host_path) {
  const std::string dir = parent_of(host_path);
  const int fd = fs_open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -1;
  int result = fs_fsync(fd);
  // A directory whose file system cannot sync it has nothing to lose here.
  if (result != 0 && errno == EINVAL) result = 0;
  const int err = errno;
  if (fs_close(fd) != 0) return -1;
  errno = err;
  return result;
}

// ---------------------------------------------------------------------------
// Streams of DOS paths.

std::FILE* open_dos_file(const char* dos_path, const char* mode) {
  std::string host;
  if (map_dos_path(dos_path, &host) != 0) {
    errno = ENOENT;
    return nullptr;
  }
  const std::string_view m(mode);
  const bool binary = m.find('b') != std::string_view::npos;
  const bool exclusive = m.find('x') != std::string_view::npos;
  if (m.empty() || m.find('+') != std::string_view::npos || (m[0] == 'r' && exclusive)) {
    errno = EINVAL;
    return nullptr;
  }
  if (m[0] == 'r') return open_stream(host, O_RDONLY, !binary, false);
  if (m[0] != 'w') {
    errno = EINVAL;
    return nullptr;
  }
  // O_EXCL also refuses a symbolic link in the name's place, dangling or not.
  const int flags = O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
  return open_stream(host, flags, !binary, true);
}

int commit_and_close(std::FILE* file) {
  if (!file) return 1;
  stream_record* r = record_of(file);
  if (!r) {
    std::fclose(file);
    return 1;  // not a stream of the file layer: nothing can be promised
  }
  const bool writing = r->writing;
  const std::string path = r->host_path;
  if (!flush_sync_close(file, r)) return 1;
  if (writing && fs_sync_parent_directory(path.c_str()) != 0) return 1;
  return 0;
}

std::FILE* open_replacement(const char* dos_path) {
  std::string target;
  if (map_dos_path(dos_path, &target) != 0) {
    errno = ENOENT;
    return nullptr;
  }
  if (!leftover_cleanup_registered) {
    std::atexit(remove_leftover_replacements);
    leftover_cleanup_registered = true;
  }
  const std::string dir = parent_of(target);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    const unsigned tag = (static_cast<unsigned>(getpid()) * 2654435761u) ^
                         static_cast<unsigned>(std::time(nullptr)) ^ (++counter * 40503u);
    std::snprintf(name, sizeof name, ".tov-%08x.tmp", tag);
    const std::string temp = dir + "/" + name;
    std::FILE* stream = open_stream(temp, O_WRONLY | O_CREAT | O_EXCL, true, true);
    if (!stream) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    stream_record* r = record_of(stream);
    if (!store_path(r->target_path, target)) {
      std::fclose(stream);
      fs_unlink(temp.c_str());
      errno = ENAMETOOLONG;
      return nullptr;
    }
    r->replacement = true;
    remember_leftover(r->host_path);
    return stream;
  }
  return nullptr;
}

int commit_replacement(std::FILE* file) {
  if (!file) return 1;
  stream_record* r = record_of(file);
  if (!r || !r->replacement) {
    if (r) commit_and_close(file);
    else std::fclose(file);
    return 1;
  }
  const std::string temp = r->host_path;
  const std::string target = r->target_path;
  bool ok = flush_sync_close(file, r);
  if (ok && fs_rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    fs_unlink(temp.c_str());
    forget_leftover(temp.c_str());
    return 1;
  }
  forget_leftover(temp.c_str());
  return fs_sync_parent_directory(target.c_str()) == 0 ? 0 : 1;
}

void remove_leftover_replacements() {
  for (auto& slot : leftovers)
    if (slot[0]) {
      ::unlink(slot);  // on the way out: not counted, never failed on purpose
      slot[0] = '\0';
    }
}

// ---------------------------------------------------------------------------
// Fault injection.

void inject_fault(const char* kind, int nth, int err) {
  if (!kind || nth < 1) return;
  for (fault_record& f : faults)
    if (!f.kind[0]) {
      std::snprintf(f.kind, sizeof f.kind, "%s", kind);
      f.remaining = nth;
      f.err = err;
      return;
    }
}

void clear_faults() {
  for (fault_record& f : faults) f.kind[0] = '\0';
}

void load_faults_from_environment() {
  const char* text = std::getenv("TOV_FAULTS");
  if (!text) return;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string item(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (item.empty()) continue;
    const std::size_t c1 = item.find(':');
    const std::size_t c2 = c1 == std::string::npos ? c1 : item.find(':', c1 + 1);
    int nth = 0;
    int err = 0;
    if (c2 != std::string::npos) {
      nth = std::atoi(item.substr(c1 + 1, c2 - c1 - 1).c_str());
      err = parse_errno(item.substr(c2 + 1));
    }
    if (c2 == std::string::npos || c1 == 0 || c1 > 11 || nth < 1 || err == 0) {
      std::fprintf(stderr, "TOV_FAULTS: entry \"%s\" ignored (kind:n:errno)\n", item.c_str());
      continue;
    }
    inject_fault(item.substr(0, c1).c_str(), nth, err);
  }
}

}  // namespace tov::machine
