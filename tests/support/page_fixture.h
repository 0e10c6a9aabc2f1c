// Test fixture: the in-memory machine with its temporary directory as the
// data directory, and a destination page buffer with the helpers that
// load, read back and list what the page files leave.
#pragma once

#include <string>
#include <vector>

#include "shared/dest_line.h"
#include "tests/support/data_dir_fixture.h"

namespace tov::testing {

class PageTest : public DataDirTest {
 protected:
  // The page's lines as texts.
  std::vector<std::string> lines() const;

  // Loads a page of the given bytes under name (setting up a known page).
  void load_known(const char* name, const std::string& file);

  // Names directly inside a directory, sorted, each followed by a blank.
  static std::string names_in(const std::string& path);

  dest_line page[dest_page_lines] = {};
};

}  // namespace tov::testing
