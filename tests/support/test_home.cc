// Built into every test program: before anything runs, the user's home, data
// home and state home are a directory of the build's, so that no Trash and
// no journal of a run a test makes ever reaches the real ones (and the
// programs and terminals a test starts inherit them). Fixtures point them
// into each test's own directory.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

// Sets the three at program start.
struct test_home {
  test_home() {
    const std::string home = TOV_TEST_HOME;
    ::mkdir(home.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  }
};

const test_home at_start;

}  // namespace
