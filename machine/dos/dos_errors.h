// DOS error codes, as INT 21h returns them in AX with the carry set, and the
// one place where a host errno becomes one of them.
#pragma once

#include <cstdint>

namespace tov::machine {

inline constexpr uint16_t dos_invalid_function = 1;
inline constexpr uint16_t dos_file_not_found = 2;
inline constexpr uint16_t dos_path_not_found = 3;
inline constexpr uint16_t dos_too_many_files = 4;
inline constexpr uint16_t dos_access_denied = 5;
inline constexpr uint16_t dos_invalid_handle = 6;
inline constexpr uint16_t dos_no_memory = 8;
inline constexpr uint16_t dos_no_more_files = 18;
inline constexpr uint16_t dos_write_protected = 19;
inline constexpr uint16_t dos_write_fault = 29;
inline constexpr uint16_t dos_general_failure = 31;

// What the failed call was given, where the DOS code depends on it: a name
// that does not exist (ENOENT) is "path not found" in a path (a directory
// to search or to make an entry in), "file not found" as the file that a
// call works on (deletion, attributes).
enum class errno_context { path, file };

// errno as a DOS error code, for a call given context.
uint16_t dos_error_from_errno(int err, errno_context context = errno_context::path);

}  // namespace tov::machine
