// Streams of DOS paths: FILE* streams over descriptors of the file layer
// (fopencookie), with DOS text translation in text mode, a large buffer in
// binary mode, and a close that commits the file to disk.
#include "machine/dos/dos_streams.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "machine/dos/dos_paths.h"
#include "machine/dos/stream_records.h"
#include "machine/host/file_calls.h"

namespace tov::machine {

namespace {

constexpr int stream_slots = 16;
stream_record streams[stream_slots];

stream_record* free_record() {
  for (stream_record& r : streams)
    if (!r.used) return &r;
  return nullptr;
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
  r->used = true;
  r->fd = fd;
  r->text = text;
  r->writing = writing;
  r->ended = false;
  r->pending_error = 0;
  r->raw_pos = r->raw_len = 0;
  r->replacement = false;
  r->in_place = false;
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

bool flush_sync_close(std::FILE* stream, stream_record* r) {
  bool ok = std::fflush(stream) == 0;
  if (std::ferror(stream)) ok = false;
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
  // Exclusive creation also refuses a symbolic link in the name's place.
  return open_stream(host, exclusive ? open_kind::write_new : open_kind::write_truncate, !binary, true);
}

int close_committed(std::FILE* file) {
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

}  // namespace tov::machine
