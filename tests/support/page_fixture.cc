// The page fixture.
#include "tests/support/page_fixture.h"

#include <algorithm>
#include <filesystem>

#include "datafiles/dest_pages.h"
#include "shared/shared_values.h"

namespace tov::testing {

// The helpers work on the fixture's own page, while its line count is the shared dest_count, so
// lines shows as many entries as that count says at the moment of the call.
std::vector<std::string> PageTest::lines() const {
  std::vector<std::string> all;
  for (int16_t n = 0; n < dest_count; ++n) all.emplace_back(page[n]);
  return all;
}

void PageTest::load_known(const char* name, const std::string& file) {
  write_file(name, file);
  // A failed assertion marks the test but returns only from this helper.
  ASSERT_EQ(load_page(name, page), 0);
}

std::string PageTest::names_in(const std::string& path) {
  std::vector<std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(path)) all.push_back(entry.path().filename());
  std::sort(all.begin(), all.end());
  std::string joined;
  for (const std::string& n : all) joined += n + " ";
  return joined;
}

}  // namespace tov::testing
