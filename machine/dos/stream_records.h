// The open streams of DOS paths as the DOS streams and the data-file
// rewrites both keep them: one fixed record per stream, with its descriptor,
// its text translation and its host paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "machine/system/file_calls.h"

namespace tov::machine {

inline constexpr std::size_t path_capacity = 4096;
inline constexpr std::size_t raw_capacity = 4096;

// One open stream: its descriptor, its translation and its host path.
// The buffer of a binary stream: a file copied in blocks of 1024 bytes then
// costs one system call per 128 KiB instead of one per 4 KiB.
inline constexpr std::size_t binary_buffer_bytes = 128 * 1024;

// The encoding of a data file's text: Shift-JIS (CP932) as designed, or
// UTF-8 as a user of this host writes it. Inside, the text is CP932.
enum class text_encoding : uint8_t { cp932, utf8 };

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
  text_encoding encoding;         // text: the file's encoding (text_streams.h)
  bool encoding_known;            // reading: told from the bytes (at the first beyond ASCII, or the end)
  bool byte_order_mark;           // UTF-8 that begins with U+FEFF: dropped on reading, written back
  bool at_start;                  // text: nothing read or written yet
  long lines;                     // text reading: line ends delivered
  long refused_line;              // text reading stopped at a character CP932 cannot hold, in this line (0: none)
  char held[4];                   // text: CP932 bytes not yet delivered (reading), a lead byte (writing)
  int held_count;
  bool replacement;               // a temporary file that replaces target_path
  bool in_place;                  // a data file rewritten in place (its directory takes no new file)
  bool new_target;                // a temporary file that becomes target_path,
                                  // a name that must not exist, once complete
  bool unnamed;                   // the temporary file has no name (O_TMPFILE):
                                  // host_path is its directory
  file_status opened;             // the file as it was when it was opened
  char host_path[path_capacity];  // the file written (the temporary for a replacement)
  char target_path[path_capacity];
  char buffer[binary_buffer_bytes];  // binary streams: the stream's buffer
};

// The record of a stream opened here; nullptr for any other stream.
stream_record* record_of(std::FILE* stream);

// Copies a path into a fixed field; false when it does not fit.
bool store_path(char* field, const std::string& path);

// Opens a stream on a host path for a kind of opening: DOS text translation
// when text, for writing when writing. Only a regular file opens (a
// directory fails with EISDIR, a FIFO, socket or device with ENXIO).
// nullptr with errno set on failure.
std::FILE* open_stream(const std::string& host_path, open_kind kind, bool text, bool writing);

// Makes the stream of a descriptor just opened, in record r (free until
// now): checked to be a regular file as open_stream checks it. nullptr with
// errno set on failure, the descriptor closed.
std::FILE* attach_stream(stream_record* r, int fd, bool text, bool writing);

// Opens a named temporary file for writing, created exclusively beside the
// host path target (which goes to the record's target_path) under the name
// temporary_name gives, and noted for removal on the way out; temporary
// files that ended runs left in that directory are removed first. A file
// that is to replace another needs a name: a rename is the one way to
// replace a file whole. nullptr with errno set on failure.
std::FILE* open_temporary_file(const std::string& target, bool text);

// open_temporary_file without the removal of what ended runs left.
std::FILE* open_named_temporary(const std::string& target, bool text);

// Flushes, checks, syncs (when written) and closes a stream of ours. True
// when every step succeeded; the stream is closed in either case.
bool flush_sync_close(std::FILE* stream, stream_record* r);

}  // namespace tov::machine
