// DOS file services: attributes, deletion, directory creation and the
// directory search, one DOS call each. They print nothing.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tov {

// Attribute bits.
inline constexpr int16_t attr_read_only = 0x01;
inline constexpr int16_t attr_hidden = 0x02;
inline constexpr int16_t attr_system = 0x04;
inline constexpr int16_t attr_volume = 0x08;
inline constexpr int16_t attr_directory = 0x10;
inline constexpr int16_t attr_archive = 0x20;

// Layout of find_buffer.
inline constexpr int find_state_offset = 0;   // 21 bytes of search state
inline constexpr int find_attr_offset = 21;   // attribute byte
inline constexpr int find_time_offset = 22;   // packed time
inline constexpr int find_date_offset = 24;   // packed date
inline constexpr int find_size_offset = 26;   // size, little-endian
inline constexpr int find_name_offset = 30;   // 13 bytes: name, NUL-terminated
inline constexpr int find_buffer_size = 64;   // what the catalogue reserves

// Returns the attribute word, or -1 when it cannot be read.
int16_t get_file_attr(const char* path);

// Sets the attribute word. Returns 1 on success, 0 on failure.
int16_t set_file_attr(const char* path, int16_t attributes);

// Deletes a file. Returns 1 on success, 0 on failure (read-only, directory,
// missing).
int16_t delete_file(const char* path);

// Creates a directory. Returns 0, or the DOS error code (5 exists, 3 parent
// missing).
int16_t make_directory(const char* path);

// Sets the buffer that the directory search fills (DS = segment, DX = the
// buffer's address).
void set_find_buffer(uint16_t segment, char* buffer);

// Starts a search with attribute mask 0x16. Returns 1 when an entry was
// found and written to the find buffer, 0 otherwise.
int16_t find_first(const char* pattern);

// Continues the search. Returns 1 when a further entry was found, 0 otherwise.
int16_t find_next();

// Opens a file named by a DOS path with a stdio mode ("r", "w", "rb", "wb",
// or "wbx" for exclusive creation); text modes translate as DOS text.
// Returns nullptr on failure.
std::FILE* open_file(const char* path, const char* mode);

// Flushes a file opened for writing to disk and closes it. Returns 0 when
// the file is complete on disk, 1 otherwise; closed in either case.
int16_t close_committed(std::FILE* file);

// Rewriting a data file whole: the new text goes to a temporary file beside
// it, which replaces the file only when complete. open_rewrite returns
// nullptr when the temporary file cannot be created; finish_rewrite returns
// 0 when the file was replaced, 1 when it was not (the old file stays whole).
std::FILE* open_rewrite(const char* path);
int16_t finish_rewrite(std::FILE* file);

}  // namespace tov
