// The DOS directory search fixture.
#include "tests/support/dos_search_fixture.h"

#include <sys/stat.h>

#include "machine/interrupts_and_ports.h"
#include "platform/register_blocks.h"

namespace tov::testing {

std::vector<std::string> DosFilesTest::search(const std::string& pattern) {
  std::vector<std::string> names;
  machine::segread(&segregs);
  // The search reports through this buffer, so it is set before find_first; the names below are
  // read from it.
  set_find_buffer(segregs.ds, buffer);
  if (!find_first(pattern.c_str())) return names;
  do {
    names.emplace_back(buffer + find_name_offset);
  } while (find_next() && names.size() < 1000);
  // At most 1000 names, so a search that never ends cannot hang the test.
  return names;
}

int DosFilesTest::found_attr(const std::string& pattern) {
  const std::vector<std::string> names = search(pattern);
  // -100 lies outside the attribute's range of 0 to 255, so it cannot pass for one.
  if (names.size() != 1) return -100;
  return static_cast<unsigned char>(buffer[find_attr_offset]);
}

mode_t DosFilesTest::mode_of(const std::string& path) {
  struct stat st;
  if (::stat((dir + "/" + path).c_str(), &st) != 0) return 0;
  // Keeps the set-id and sticky bits too, but not the file type.
  return st.st_mode & 07777;
}

}  // namespace tov::testing
