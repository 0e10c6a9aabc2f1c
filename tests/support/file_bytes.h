// Test helper: a whole file read or written as bytes, patterned bytes, its
// SHA-256, and the names in a directory, for tests that work on real
// directories.
#pragma once

#include <cstddef>
#include <string>

namespace tov::testing {

// The bytes of the file at path; empty when it cannot be read.
std::string read_file(const std::string& path);

// Writes bytes as the whole file at path.
void write_file(const std::string& path, const std::string& bytes);

// Distinct bytes of a given length, so that a cut or a shift shows.
std::string pattern_bytes(std::size_t size);

// The SHA-256 of bytes, as 64 lower-case hexadecimal digits.
std::string sha256_of(const std::string& bytes);

// The SHA-256 of the file at path, as sha256sum prints it; "missing" when
// the file cannot be read, so a file that went shows in a comparison.
std::string file_sha256(const std::string& path);

// Writes bytes over the start of an existing file in place (not emptied,
// not replaced) and puts its access and modification times back, as
// `rsync --inplace -t` leaves a file it updated: only the status-change
// time tells. The edit is made once the clock has passed the file's last
// status change, so that its own status-change time differs. False when
// the file cannot be edited so.
bool edit_in_place_keeping_times(const std::string& path, const std::string& bytes);

// The names directly inside a directory, hidden ones included, in byte
// order, each followed by a blank ("" for an empty or missing directory).
std::string names_in(const std::string& path);

}  // namespace tov::testing
