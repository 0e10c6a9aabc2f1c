// The file layer test fixture.
#include "tests/support/file_layer_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "machine/system/fault_injection.h"
#include "platform/dos_files.h"

namespace tov::testing {

void FileLayerTest::TearDown() {
  // Faults go first, so that the base fixture's clean-up does not run into them.
  machine::clear_faults();
  MachineTest::TearDown();
}

std::string FileLayerTest::read_through(const char* path, const char* mode) {
  std::FILE* f = open_file(path, mode);
  // A marker rather than an empty string, so a failed open differs from an empty file.
  if (!f) return "<cannot open>";
  std::string text;
  // An int, so that a 0xFF byte is not taken for EOF.
  int c;
  while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

int FileLayerTest::write_through(const char* path, const char* mode, const std::string& text) {
  std::FILE* f = open_file(path, mode);
  if (!f) return -1;
  std::fwrite(text.data(), 1, text.size(), f);
  // The commit's code is the result, so a fault injected there reaches the test.
  return close_committed(f);
}

std::string FileLayerTest::listing() const {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  // The directory iterator's order is unspecified; sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  std::string all;
  for (auto& n : names) all += n + " ";
  return all;
}

}  // namespace tov::testing
