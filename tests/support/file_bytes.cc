// Whole files read and written as bytes.
#include "tests/support/file_bytes.h"

#include <fstream>
#include <sstream>

namespace tov::testing {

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

}  // namespace tov::testing
