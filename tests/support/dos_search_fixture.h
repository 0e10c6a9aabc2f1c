// Test fixture: the DOS directory search on the in-memory machine, with the
// names it returns collected in order.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {

class DosFilesTest : public MachineTest {
 protected:
  // Every name the search returns for a pattern (CP932 bytes), in order.
  std::vector<std::string> search(const std::string& pattern);

  // The attribute byte the search reports for one name.
  int found_attr(const std::string& pattern);

  // The permission bits of a file in the temporary directory, 0 when missing.
  mode_t mode_of(const std::string& path);

  char buffer[find_buffer_size] = {};
};

}  // namespace tov::testing
