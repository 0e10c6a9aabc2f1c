// Test helper: a whole file read or written as bytes, for tests that work
// on real directories outside the in-memory machine.
#pragma once

#include <string>

namespace tov::testing {

// The bytes of the file at path; empty when it cannot be read.
std::string read_file(const std::string& path);

// Writes bytes as the whole file at path.
void write_file(const std::string& path, const std::string& bytes);

}  // namespace tov::testing
