// The picture file opened without blocking and checked to be a regular
// file before any byte is read from it; and read whole for the decoders
// that need all of it. The file calls are the machine's file layer's.
#include "loader/decoders/picture_file.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "machine/system/file_calls.h"

namespace tov::loader {

namespace {

// What a file that is no regular file is.
const char* kind_of(machine::file_kind kind) {
  switch (kind) {
    case machine::file_kind::directory: return "a directory";
    case machine::file_kind::fifo: return "a FIFO";
    case machine::file_kind::socket: return "a socket";
    case machine::file_kind::device: return "a device";
    default: return "no regular file";
  }
}

}  // namespace

FILE* open_picture_file(const char* path, char (&reason)[reason_bytes]) {
  // The file layer opens without waiting (a FIFO with no writer, or a
  // device, does not hold the open) and refuses a directory.
  const int fd = machine::fs_open(path, machine::open_kind::read);
  if (fd < 0) {
    if (errno == EISDIR) snprintf(reason, reason_bytes, "not a picture file (%s)", "a directory");
    else snprintf(reason, reason_bytes, "%s", strerror(errno));
    return nullptr;
  }
  machine::file_status status;
  if (machine::fs_fstat(fd, &status) != 0) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    machine::fs_close(fd);
    return nullptr;
  }
  if (status.kind != machine::file_kind::regular) {
    snprintf(reason, reason_bytes, "not a picture file (%s)", kind_of(status.kind));
    machine::fs_close(fd);
    return nullptr;
  }
  FILE* file = machine::fs_stream(fd, "rb");
  if (!file) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    machine::fs_close(fd);
  }
  return file;
}

int read_whole_file(FILE* file, size_t limit, size_t padding, file_bytes& bytes, char (&reason)[reason_bytes]) {
  if (fseek(file, 0, SEEK_END) != 0) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    return load_failed;
  }
  const long end = ftell(file);
  rewind(file);
  if (end < 0 || static_cast<unsigned long long>(end) > limit) {
    snprintf(reason, reason_bytes, "file too large to read (%lld bytes)", static_cast<long long>(end));
    return load_failed;
  }
  const size_t size = static_cast<size_t>(end);
  bytes.data.reset(new (std::nothrow) uint8_t[size + padding]);
  if (!bytes.data) {
    snprintf(reason, reason_bytes, "out of memory for a file of %zu bytes", size);
    return load_failed;
  }
  // A file that shrinks while it is read is read as far as it goes.
  bytes.size = fread(bytes.data.get(), 1, size, file);
  if (ferror(file)) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    return load_failed;
  }
  memset(bytes.data.get() + bytes.size, 0, size - bytes.size + padding);
  rewind(file);
  return load_ok;
}

}  // namespace tov::loader
