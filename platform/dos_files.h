// DOS file services: attributes, deletion, directory creation and the
// directory search, one DOS call each. They print nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "machine/dos/dos_errors.h"
#include "machine/dos/dos_records.h"
#include "machine/dos/file_identity.h"

namespace tov {

// Attribute bits, as the attribute word holds them.
inline constexpr int16_t attr_read_only = machine::dos_attr_read_only;
inline constexpr int16_t attr_hidden = machine::dos_attr_hidden;
inline constexpr int16_t attr_system = machine::dos_attr_system;
inline constexpr int16_t attr_volume = machine::dos_attr_volume;
inline constexpr int16_t attr_directory = machine::dos_attr_directory;
inline constexpr int16_t attr_archive = machine::dos_attr_archive;

// Layout of find_buffer (machine/dos/dos_records.h).
using machine::find_attr_offset;
using machine::find_buffer_size;
using machine::find_date_offset;
using machine::find_name_offset;
using machine::find_size_offset;
using machine::find_state_offset;
using machine::find_time_offset;

// Returns the attribute word, or -1 when it cannot be read.
int16_t get_file_attr(const char* path);

// Sets the attribute word. Returns 1 on success, 0 on failure.
int16_t set_file_attr(const char* path, int16_t attributes);

// Deletes a file. Returns 1 on success, 0 on failure (read-only, directory,
// missing).
int16_t delete_file(const char* path);

// DOS error codes that make_directory returns.
inline constexpr int16_t error_path_not_found = machine::dos_path_not_found;  // a parent is missing
inline constexpr int16_t error_access_denied = machine::dos_access_denied;    // the name exists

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

// Data files are CP932 or UTF-8, told by their bytes (a UTF-8 file is read
// as its CP932 bytes and rewritten in UTF-8). The line (from 1) of a text
// file's character that CP932 cannot hold, at which its reading stopped with
// a read error; 0 when it stopped for no such character. Asked before the
// file is closed.
int16_t refused_line(std::FILE* file);

// Flushes a file opened for writing to disk and closes it. Returns 0 when
// the file is complete on disk, 1 otherwise; closed in either case. A file
// opened with "wbx" has its name only from here on, and only when complete.
int16_t close_committed(std::FILE* file);

// What identifies a file read: device, inode, size, modification and
// status-change time.
using file_identity = machine::file_identity;

// The identity of the file a stream of open_file reads, as it was when the
// stream was opened. Returns 1, or 0 for any other stream.
int16_t opened_identity(std::FILE* file, file_identity* identity);

// Returns 1 when path, by its exact name (never another letter case), still
// names the file of that identity, 0 otherwise.
int16_t same_file(const char* path, const file_identity* identity);

// The identity of the file that path names by its exact name now (a copy
// just made). Returns 1, or 0 when it names no file.
int16_t file_identity_of(const char* path, file_identity* identity);

// Gives the file that target writes the access and modification times that
// source's file had when it was opened (both streams of open_file), before
// target is committed with close_committed. Returns 1, or 0 when they could
// not be set.
int16_t keep_file_times(std::FILE* target, std::FILE* source);

// Rewriting a data file whole: the new text goes to a temporary file beside
// it, which replaces the file only when complete (a symbolic link stays and
// the file it names is rewritten; the permission bits stay). open_rewrite
// returns nullptr for a read-only file and when the temporary file cannot be
// created (where the directory takes none, the file is rewritten in place);
// finish_rewrite returns 0 when the file was replaced, 1 when it was not
// (the old file stays whole).
std::FILE* open_rewrite(const char* path);
int16_t finish_rewrite(std::FILE* file);

}  // namespace tov
