// Test helper: a whole file read or written as bytes, its SHA-256, and the
// names in a directory, for tests that work on real directories.
#pragma once

#include <string>

namespace tov::testing {

// The bytes of the file at path; empty when it cannot be read.
std::string read_file(const std::string& path);

// Writes bytes as the whole file at path.
void write_file(const std::string& path, const std::string& bytes);

// The SHA-256 of bytes, as 64 lower-case hexadecimal digits.
std::string sha256_of(const std::string& bytes);

// The SHA-256 of the file at path, as sha256sum prints it; "missing" when
// the file cannot be read, so a file that went shows in a comparison.
std::string file_sha256(const std::string& path);

// The names directly inside a directory, hidden ones included, in byte
// order, each followed by a blank ("" for an empty or missing directory).
std::string names_in(const std::string& path);

}  // namespace tov::testing
