// The manual pages tov.1 and tovload.1 as the build makes them: man renders
// them without a warning in the C locale and in UTF-8, with the usual
// sections in their order, the data files and the environment named, and a
// footer that carries the version tov prints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace tov {
namespace {

using testing::program_result;

// The man program found through PATH, or "" when there is none.
std::string man_program() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/man";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The last line of a text that holds more than blanks.
std::string last_line(const std::string& text) {
  std::stringstream lines(text);
  std::string line, last;
  while (std::getline(lines, line))
    if (line.find_first_not_of(' ') != std::string::npos) last = line;
  return last;
}

TEST(ManPagesTest, RenderWithoutWarningsInTheUsualSections) {
  const std::string man = man_program();
  ASSERT_NE(man, "") << "man is needed for this test (man-db, tools/install-deps.sh)";
  const program_result version = testing::run_program({TOV_BINARY, "--version"}, "", "");
  ASSERT_EQ(version.exit_code, 0);
  const std::string version_text = version.out.substr(0, version.out.find('\n'));

  const struct {
    const char* page;
    std::vector<std::string> sections;  // in their order
    std::vector<std::string> terms;     // named somewhere in the page
  } pages[] = {
      {"tov",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES",
        "EXAMPLES", "SEE ALSO"},
       {"gload.dat", "TOV_CNF.dat", "CPDIR.P?", "CPDIR.P0", "TOV_PICTURES", "PATH", "tovload(1)"}},
      {"tovload",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "EXAMPLES",
        "SEE ALSO"},
       {"TOV_PICTURES", "gload.dat", "tov(1)"}},
  };
  for (const auto& p : pages) {
    for (const char* locale : {"C", "C.UTF-8"}) {
      SCOPED_TRACE(std::string(p.page) + " in " + locale);
      const program_result r =
          testing::run_program({man, "--warnings", "-l", std::string(TOV_BUILD_DIR) + "/man/" + p.page + ".1"},
                               "", "", {"LC_ALL=" + std::string(locale), "MANWIDTH=80"});
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.err, "");
      size_t at = 0;
      for (const std::string& section : p.sections) {
        const size_t found = r.out.find("\n" + section + "\n", at);
        EXPECT_NE(found, std::string::npos) << section << " missing or out of order";
        if (found != std::string::npos) at = found;
      }
      for (const std::string& term : p.terms) EXPECT_NE(r.out.find(term), std::string::npos) << term;
      EXPECT_EQ(last_line(r.out).rfind(version_text, 0), 0u) << last_line(r.out);
    }
  }
}

}  // namespace
}  // namespace tov
