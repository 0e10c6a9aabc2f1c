// Whole files read and written as bytes.
#include "tests/support/file_bytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace tov::testing {

// Files pass through binary streams, so no byte is translated on the way in or out. A file that
// does not open reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string names_in(const std::string& path) {
  std::vector<std::string> names;
  // With an error code the iterator on a missing directory starts at its end instead of throwing.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += n + " ";
  return all;
}

}  // namespace tov::testing
