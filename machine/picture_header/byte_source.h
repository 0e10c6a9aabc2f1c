// Where the header reader reads: a file, through the file layer's look at
// a file's first bytes, or bytes held in memory. Either way at most a
// budget of bytes in all, so that no file, however it declares its parts,
// makes the reader read more.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tov::machine {

class byte_source {
 public:
  explicit byte_source(std::size_t budget) : left_(budget) {}
  virtual ~byte_source() = default;

  // Reads up to n bytes at offset into out; the bytes read (fewer at the
  // end of the data, 0 on an error or once the budget is spent).
  std::size_t read_some(uint64_t offset, void* out, std::size_t n);

  // Reads exactly n bytes at offset; false when they are not all there.
  bool read(uint64_t offset, void* out, std::size_t n) { return read_some(offset, out, n) == n; }

  // The bytes read so far.
  std::size_t used() const { return used_; }

 protected:
  // Reads up to n bytes at offset, as read_some but without the budget.
  virtual std::size_t fetch(uint64_t offset, void* out, std::size_t n) = 0;

 private:
  std::size_t left_;
  std::size_t used_ = 0;
};

// Bytes held in memory.
class memory_source final : public byte_source {
 public:
  memory_source(const uint8_t* bytes, std::size_t size, std::size_t budget)
      : byte_source(budget), bytes_(bytes), size_(size) {}

 private:
  std::size_t fetch(uint64_t offset, void* out, std::size_t n) override;
  const uint8_t* bytes_;
  std::size_t size_;
};

// A file opened for a look at its first bytes (fs_peek_open).
class file_source final : public byte_source {
 public:
  file_source(int fd, std::size_t budget) : byte_source(budget), fd_(fd) {}

 private:
  std::size_t fetch(uint64_t offset, void* out, std::size_t n) override;
  int fd_;
};

// Big- and little-endian numbers of a buffer.
inline uint32_t be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
inline uint32_t le16(const uint8_t* p) { return uint32_t{p[1]} << 8 | p[0]; }
inline uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
inline uint32_t le32(const uint8_t* p) { return le16(p + 2) << 16 | le16(p); }
inline uint64_t be64(const uint8_t* p) { return uint64_t{be32(p)} << 32 | be32(p + 4); }
inline uint64_t le64(const uint8_t* p) { return uint64_t{le32(p + 4)} << 32 | le32(p); }

}  // namespace tov::machine
