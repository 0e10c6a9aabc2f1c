// The sources of the header reader and their budget.
#include "machine/picture_header/byte_source.h"

#include <cstring>

#include "machine/system/file_calls.h"

namespace tov::machine {

std::size_t byte_source::read_some(uint64_t offset, void* out, std::size_t n) {
  if (n > left_) n = left_;
  if (n == 0) return 0;
  const std::size_t got = fetch(offset, out, n);
  left_ -= got;
  used_ += got;
  return got;
}

std::size_t memory_source::fetch(uint64_t offset, void* out, std::size_t n) {
  if (offset >= size_) return 0;
  const std::size_t available = size_ - static_cast<std::size_t>(offset);
  if (n > available) n = available;
  std::memcpy(out, bytes_ + offset, n);
  return n;
}

std::size_t file_source::fetch(uint64_t offset, void* out, std::size_t n) {
  // A file offset beyond what the system's offsets hold is past any end.
  if (offset > (uint64_t{1} << 62)) return 0;
  std::size_t got = 0;
  while (got < n) {
    const long r = fs_peek_read(fd_, offset + got, static_cast<uint8_t*>(out) + got, n - got);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

}  // namespace tov::machine
