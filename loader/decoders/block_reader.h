// A picture file read through a buffer a block at a time, for the own
// decoders, which read a file once from its start, in order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tov::loader {

// The file's bytes read a block at a time.
inline constexpr size_t file_block_bytes = 64 * 1024;

// The file from its current position on, through the buffer. A read that
// fails counts as the end of the file.
class block_reader {
 public:
  explicit block_reader(FILE* file) : file_(file) {}

  // The next byte; -1 at the end of the file.
  int byte() {
    if (!fill()) return -1;
    return buffer_[at_++];
  }

  // Reads the next n bytes into out; false when the file ends first.
  bool read(uint8_t* out, size_t n) {
    while (n > 0) {
      if (!fill()) return false;
      const size_t k = std::min(n, end_ - at_);
      std::memcpy(out, buffer_.data() + at_, k);
      at_ += k;
      out += k;
      n -= k;
    }
    return true;
  }

  // Steps over the next n bytes; false when the file ends first.
  bool skip(size_t n) {
    while (n > 0) {
      if (!fill()) return false;
      const size_t k = std::min(n, end_ - at_);
      at_ += k;
      n -= k;
    }
    return true;
  }

  // Takes the next bytes where they lie in the buffer: at most n, at least
  // one (got says how many). nullptr, with got 0, at the end of the file.
  const uint8_t* take(size_t n, size_t& got) {
    got = 0;
    if (!fill()) return nullptr;
    got = std::min(n, end_ - at_);
    const uint8_t* bytes = buffer_.data() + at_;
    at_ += got;
    return bytes;
  }

 private:
  // Reads the next block once the buffer is used up; false at the end.
  bool fill() {
    if (at_ < end_) return true;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    at_ = 0;
    return end_ > 0;
  }

  FILE* file_;
  std::array<uint8_t, file_block_bytes> buffer_;
  size_t at_ = 0, end_ = 0;  // the bytes of the buffer not yet read
};

}  // namespace tov::loader
