// The 8.3 wildcard rule of the DOS directory search: which names each pattern matches.
#include <string>
#include <vector>

#include "tests/support/dos_search_fixture.h"

namespace tov {
namespace {

using DosWildcardTest = testing::DosFilesTest;
using names = std::vector<std::string>;

TEST_F(DosWildcardTest, WildcardsFollowTheEightThreeRule) {
  for (const char* f : {"README", "README.TXT", "A.MAG", "AB.MAG", "ABC.MAG", "b.mag", "Zeta.Pic",
                        "x.jpeg"})
    write_file(f, "x");
  struct {
    const char* pattern;
    names expected;
  } cases[] = {
      {"*", {".", "..", "README"}},
      // x.jpeg is no DOS name: it is returned, and matched, as its alias X~1.JPE.
      {"*.*", {".", "..", "A.MAG", "AB.MAG", "ABC.MAG", "README", "README.TXT", "Zeta.Pic", "b.mag", "X~1.JPE"}},
      {"A?.MAG", {"A.MAG", "AB.MAG"}},
      {"?.MAG", {"A.MAG", "b.mag"}},
      {"*.mag", {"A.MAG", "AB.MAG", "ABC.MAG", "b.mag"}},
      {"readme.txt", {"README.TXT"}},
      {"ZETA.PIC", {"Zeta.Pic"}},
      {"*.T*", {"README.TXT"}},
      {"R*.*", {"README", "README.TXT"}},
      {"README.", {"README"}},
      {"*.jpe", {"X~1.JPE"}},
      {"*.jp?", {"X~1.JPE"}},
      {"*.jpeg", {"X~1.JPE"}},  // the pattern's extension counts with its first 3 characters
      {"X~1.*", {"X~1.JPE"}},
      {"x.*", {}},
      {"NOPE.*", {}},
      {"README.TXTX", {"README.TXT"}},
      {"READMEXXXYYY", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(search(c.pattern), c.expected);
  }
}

}  // namespace
}  // namespace tov
