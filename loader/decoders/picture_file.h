// Opening the picture file through the machine's file layer. A file
// that is no regular file (a directory, FIFO, device or socket) is refused
// at once, without waiting on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "loader/decoders/decode.h"
#include "loader/picture/memory_bound.h"

namespace tov::loader {

// Opens path for reading as a stream. Returns nullptr with a one-line reason
// when it cannot be opened or is no regular file.
FILE* open_picture_file(const char* path, char (&reason)[reason_bytes]);

// The whole file of a picture, read into memory with room to spare after it.
struct file_bytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;  // bytes of the file
};

// Reads file from its start into bytes, with padding zero bytes after its
// end, and leaves the file at its start again. Returns load_ok, or
// load_failed with a reason (a file longer than limit, a read error, no
// memory).
int read_whole_file(FILE* file, size_t limit, size_t padding, file_bytes& bytes, char (&reason)[reason_bytes]);

}  // namespace tov::loader
