// The picture file opened without blocking and checked to be a regular
// file before any byte is read from it; and read whole for the decoders
// that need all of it.
#include "loader/decoders/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace tov::loader {

namespace {

// What a file that is no regular file is.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

}  // namespace

FILE* open_picture_file(const char* path, char (&reason)[reason_bytes]) {
  // O_NONBLOCK: opening a FIFO with no writer, or a device, does not wait.
  int fd;
  do {
    fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    return nullptr;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    snprintf(reason, reason_bytes, "not a picture file (%s)", kind_of(status.st_mode));
    close(fd);
    return nullptr;
  }
  // A regular file is read as usual from here on.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    close(fd);
  }
  return file;
}

int read_whole_file(FILE* file, size_t limit, size_t padding, file_bytes& bytes, char (&reason)[reason_bytes]) {
  if (fseeko(file, 0, SEEK_END) != 0) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    return load_failed;
  }
  const off_t end = ftello(file);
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
