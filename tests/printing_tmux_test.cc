// Runs that only print, in a real terminal (tmux, an 80 x 25 pane, a
// private server): --help, --version and the usage of a wrong call print
// their lines where the shell's cursor is, below what the pane showed
// before (nothing is cleared), and nothing else reaches the pane: no answer
// of the terminal is left typed at the shell's prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/tov_in_tmux.h"

namespace tov::testing {
namespace {

class PrintingTmuxTest : public TovInTmux {
 protected:
  PrintingTmuxTest() : TovInTmux("printing") {}
};

TEST_F(PrintingTmuxTest, PrintingRunsLeaveOnlyTheirLines) {
  const struct {
    const char* arguments;
    std::vector<std::string> lines;  // the rows the run adds to the pane
    int exit_code;
  } runs[] = {
      {"--version", {"TOV 3.00"}, 0},
      {"a b",
       {"                 TOV.exe Ver. 3.00", "", "                 立ち上げかた", "",
        "                 TOV.exe [DIR]", "",
        "                 DIR : GLOAD.dat CPDIR.p?のあるディレクトリを指定して下さい。"},
       1},
      {"--help | head -3", {"Usage: tov DIR", "       tov --help | --version", ""}, 0},
  };
  ASSERT_TRUE(term.start(dir, 80, 25)) << term.screen();
  for (const auto& run : runs) {
    SCOPED_TRACE(run.arguments);
    // The program's path in a variable: a build directory's long path would
    // wrap the command line on the 80 columns.
    term.type_line(std::string("t=") + TOV_BUILD_DIR + "/tov; clear; echo before-the-run");
    ASSERT_TRUE(term.wait_for("before-the-run\ntov$")) << term.screen();
    const std::string line = std::string("\"$t\" ") + run.arguments;
    term.type_line(line + "; echo exit=${PIPESTATUS[0]}");
    ASSERT_TRUE(term.wait_until([](const std::string& s) {
      const size_t at = s.rfind("\nexit=");
      return at != std::string::npos && s.find("\ntov$", at) != std::string::npos;
    })) << term.screen();
    // What stood on the pane before stays; the run's lines follow its
    // command line; then the exit code and the prompt, with nothing typed
    // at it.
    std::vector<std::string> expected = {"before-the-run", "tov$ " + line + "; echo exit=${PIPESTATUS[0]}"};
    expected.insert(expected.end(), run.lines.begin(), run.lines.end());
    expected.push_back("exit=" + std::to_string(run.exit_code));
    expected.push_back("tov$");
    std::vector<std::string> rows = rows_of(term.screen());
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    usleep(300000);  // an answer to a query would be typed by now
    std::vector<std::string> after = rows_of(term.screen());
    while (!after.empty() && after.back().empty()) after.pop_back();
    EXPECT_EQ(after.back(), "tov$");
    EXPECT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < expected.size() && i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << i;
  }
}

}  // namespace
}  // namespace tov::testing
