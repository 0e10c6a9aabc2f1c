// Streams of DOS paths: FILE* streams over descriptors of the file layer
// (fopencookie), with DOS text translation in text mode (text_streams.h:
// line ends, Ctrl-Z, the data files' encodings), a large buffer in
// binary mode, and a close that commits the file to disk. A file created
// exclusively is written to a temporary file in its directory, which takes
// the file's name only once it is complete on disk: a file without a name
// (O_TMPFILE) where the file system has them, so that nothing of a copy in
// progress has a name and a killed run leaves nothing; elsewhere a named
// one that the next run removes.
#include "machine/dos/dos_streams.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "machine/dos/dos_paths.h"
#include "machine/dos/stream_records.h"
#include "machine/dos/text_streams.h"
#include "machine/system/file_calls.h"
#include "machine/system/temporary_files.h"

namespace tov::machine {

namespace {

constexpr int stream_slots = 16;
stream_record streams[stream_slots];

stream_record* free_record() {
  for (stream_record& r : streams)
    if (!r.used) return &r;
  return nullptr;
}

// Stream read: bytes as stored (binary) or DOS text turned into C text.
ssize_t stream_read(void* cookie, char* buffer, std::size_t size) {
  auto* r = static_cast<stream_record*>(cookie);
  if (!r->text) return fs_read(r->fd, buffer, size);
  return static_cast<ssize_t>(read_dos_text(r, buffer, size));
}

// Stream write: bytes as given (binary) or C text written as DOS text.
ssize_t stream_write(void* cookie, const char* buffer, std::size_t size) {
  auto* r = static_cast<stream_record*>(cookie);
  if (!r->text) return fs_write_all(r->fd, buffer, size) == 0 ? static_cast<ssize_t>(size) : 0;
  return static_cast<ssize_t>(write_dos_text(r, buffer, size));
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
  if (r->text && !r->writing) start_dos_text(r);  // read again from the start
  *offset = at;
  return 0;
}

// Stream close: closes the descriptor and frees the record. The temporary
// file of a new file that was never completed goes with it.
int stream_close(void* cookie) {
  auto* r = static_cast<stream_record*>(cookie);
  const int result = fs_close(r->fd);
  if (r->new_target && !r->unnamed) {
    // Should it not go now, it goes on the way out.
    if (fs_unlink(r->host_path) == 0) forget_temporary(r->host_path);
    r->new_target = false;
  }
  r->used = false;
  r->stream = nullptr;
  return result == 0 ? 0 : -1;
}

// Gives a complete temporary file the name of the new file without
// replacing anything: renameat2 with RENAME_NOREPLACE, or, where the file
// system cannot do that, a hard link under the new name and the temporary
// name removed. False when the name could not be given (it exists by now,
// or neither way works); the temporary file stays then.
bool give_name(const std::string& temp, const std::string& target) {
  if (fs_rename_noreplace(temp.c_str(), target.c_str()) == 0) {
    forget_temporary(temp.c_str());
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (fs_link(temp.c_str(), target.c_str()) != 0) return false;
  // The file is whole under its name; should the temporary name stay, it
  // is removed on the way out.
  if (fs_unlink(temp.c_str()) == 0) forget_temporary(temp.c_str());
  return true;
}

// Gives a complete unnamed temporary file the name of the new file without
// replacing anything (linkat fails when the name exists). Flushed, synced
// and closed first; a second descriptor keeps the file to be named, and
// closing it after the name is given loses nothing. True when every step
// succeeded; the file is gone with its descriptors otherwise.
bool commit_unnamed(std::FILE* stream, stream_record* r, const std::string& target) {
  bool ok = std::fflush(stream) == 0 && !std::ferror(stream) && fs_fsync(r->fd) == 0;
  const int kept = ok ? fs_duplicate(r->fd) : -1;
  if (kept < 0) ok = false;
  if (std::fclose(stream) != 0) ok = false;
  if (ok && fs_link_unnamed(kept, target.c_str()) != 0) ok = false;
  if (kept >= 0) fs_close(kept);  // the file is on disk or gone: nothing to report
  return ok;
}

// Opens a stream over a new unnamed file in the directory of the host path
// target (which goes to the record's target_path), for writing. nullptr
// with errno set (EOPNOTSUPP where there are no such files).
std::FILE* open_unnamed_stream(const std::string& target, bool text) {
  const std::string dir = parent_directory(target);
  stream_record* r = free_record();
  if (!r) {
    errno = EMFILE;
    return nullptr;
  }
  if (!store_path(r->host_path, dir) || target.size() >= path_capacity) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  const int fd = fs_open_unnamed(dir.c_str());
  if (fd < 0) return nullptr;
  std::FILE* stream = attach_stream(r, fd, text, true);
  if (!stream) return nullptr;
  r->unnamed = true;
  store_path(r->target_path, target);  // it fits: checked above
  return stream;
}

// Opens a new file for a DOS path that must not exist: fails with EEXIST
// when the path names an entry (in any letter case, or through an alias),
// else creates a temporary file in the file's directory, to take the file's
// name in close_committed: an unnamed one, or a named one where the file
// system has none. Temporary files that ended runs left there go first.
std::FILE* open_new_file(const std::string& target, bool text) {
  file_status st;
  if (fs_lstat(target.c_str(), &st) == 0) {
    errno = EEXIST;
    return nullptr;
  }
  if (errno != ENOENT) return nullptr;
  remove_stale_temporaries(parent_directory(target));
  std::FILE* stream = open_unnamed_stream(target, text);
  if (!stream && errno == EOPNOTSUPP) stream = open_named_temporary(target, text);
  if (stream) record_of(stream)->new_target = true;
  return stream;
}

}  // namespace

stream_record* record_of(std::FILE* stream) {
  for (stream_record& r : streams)
    if (r.used && r.stream == stream) return &r;
  return nullptr;
}

bool store_path(char* field, const std::string& path) {
  if (path.size() >= path_capacity) return false;
  std::memcpy(field, path.c_str(), path.size() + 1);
  return true;
}

std::FILE* open_stream(const std::string& host_path, open_kind kind, bool text, bool writing) {
  stream_record* r = free_record();
  if (!r) {
    errno = EMFILE;
    return nullptr;
  }
  if (!store_path(r->host_path, host_path)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  const int fd = fs_open(host_path.c_str(), kind);
  if (fd < 0) return nullptr;
  return attach_stream(r, fd, text, writing);
}

std::FILE* attach_stream(stream_record* r, int fd, bool text, bool writing) {
  // Only a regular file is a file here: a directory opens on Linux, and a
  // FIFO or device would hand over bytes that are no file's.
  file_status st{};
  int err = 0;
  if (fs_fstat(fd, &st) != 0) err = errno;
  else if (st.kind == file_kind::directory) err = EISDIR;
  else if (st.kind != file_kind::regular) err = ENXIO;
  if (err != 0) {
    fs_close(fd);
    errno = err;
    return nullptr;
  }
  r->opened = st;
  r->used = true;
  r->fd = fd;
  r->text = text;
  r->writing = writing;
  start_dos_text(r);
  r->replacement = false;
  r->in_place = false;
  r->new_target = false;
  r->unnamed = false;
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

std::FILE* open_temporary_file(const std::string& target, bool text) {
  remove_stale_temporaries(parent_directory(target));
  return open_named_temporary(target, text);
}

std::FILE* open_named_temporary(const std::string& target, bool text) {
  const std::string dir = parent_directory(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = (dir == "/" ? "/" : dir + "/") + temporary_name();
    std::FILE* stream = open_stream(temp, open_kind::write_new, text, true);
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
    remember_temporary(r->host_path);
    return stream;
  }
  return nullptr;
}

bool flush_sync_close(std::FILE* stream, stream_record* r) {
  bool ok = std::fflush(stream) == 0;
  if (std::ferror(stream) || !dos_text_complete(r)) ok = false;
  if (r->writing && fs_fsync(r->fd) != 0) ok = false;
  if (std::fclose(stream) != 0) ok = false;
  return ok;
}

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
  if (m[0] == 'r') return open_stream(host, open_kind::read, !binary, false);
  if (m[0] != 'w') {
    errno = EINVAL;
    return nullptr;
  }
  if (exclusive) return open_new_file(host, !binary);
  return open_stream(host, open_kind::write_truncate, !binary, true);
}

long text_refused_line(std::FILE* file) {
  const stream_record* r = record_of(file);
  return r && r->text ? r->refused_line : 0;
}

int close_committed(std::FILE* file) {
  if (!file) return 1;
  stream_record* r = record_of(file);
  if (!r) {
    std::fclose(file);
    return 1;  // not a stream of the file layer: nothing can be promised
  }
  const bool writing = r->writing;
  const bool new_target = r->new_target;
  const std::string path = new_target ? r->target_path : r->host_path;
  const std::string temp = r->host_path;
  r->new_target = false;  // what becomes of the temporary file is decided here
  if (new_target && r->unnamed) {
    if (!commit_unnamed(file, r, path)) return 1;
    return fs_sync_parent_directory(path.c_str()) == 0 ? 0 : 1;
  }
  bool ok = flush_sync_close(file, r);
  if (ok && new_target) ok = give_name(temp, path);
  if (!ok) {
    if (new_target && fs_unlink(temp.c_str()) == 0) forget_temporary(temp.c_str());
    return 1;
  }
  if (writing && fs_sync_parent_directory(path.c_str()) != 0) return 1;
  return 0;
}

}  // namespace tov::machine
