// The ending signals with the keys from a pipe or from a file (no terminal
// at all): SIGTERM, SIGINT or SIGHUP sent while a copy stands half-way
// (stopped at an exact write by TOV_FAULTS' STOP, so nothing depends on
// timing) ends the run by that signal, as a shell reports it, with the
// copy's named temporary file removed (on a file system that makes the copy
// without unnamed ones), the source whole and nothing under the copy's name.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine/system/fault_injection.h"
#include "tests/support/case_summary.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::pattern_bytes;
using testing::read_file;
using testing::record_case;
using testing::write_file;

const bool summary_installed = testing::install_case_summary();

// Long enough for the sanitizer build on a busy machine; never a condition
// of passing.
constexpr int wait_ms = 20000;

// The temporary files of copies in a directory: names starting ".tov-".
std::vector<std::string> temporaries_in(const std::string& path) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".tov-", 0) == 0) found.push_back(name);
  }
  return found;
}

// Where the keys come from.
enum class keys_from { pipe, file };

class EndingSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)summary_installed;
    if (!machine::fault_switch_built()) GTEST_SKIP() << "TOV_FAULTS needs a test build (TOV_FAULT_SWITCH)";
    char tmpl[] = "/tmp/tov-ending-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }

  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // A fresh data directory, a 1 MB picture to move into out/, and the keys.
  void prepare(const std::string& source) {
    std::error_code ec;
    for (const char* sub : {"data", "pics", "out"}) {
      fs::remove_all(dir_ + "/" + sub, ec);
      fs::create_directories(dir_ + "/" + sub);
    }
    write_file(dir_ + "/data/gload.dat", "PIC;/bin/true;;\r\n");
    write_file(dir_ + "/data/TOV_CNF.dat", "1100");  // no wait, remove after copy, continuous
    write_file(dir_ + "/data/CPDIR.P0", dir_ + "/out/\r\n");
    write_file(dir_ + "/pics/BIG.PIC", source);
    write_file(dir_ + "/keys", keys);
  }

  // Starts tov in pics/ with the keys on a pipe or in a file, output to
  // files, stopping itself at its fourth write: write 1 is the settings'
  // rewrite at start-up, the copy writes in blocks from write 2 on, so it
  // stops with two blocks in its temporary file. Returns the pid.
  pid_t start(keys_from from) {
    int in_pipe[2] = {-1, -1};
    if (from == keys_from::pipe && pipe(in_pipe) != 0) return -1;
    const std::string binary = testing::tov_binary();
    const std::string data = dir_ + "/data/";
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = from == keys_from::pipe ? in_pipe[0] : open((dir_ + "/keys").c_str(), O_RDONLY);
      const int out = open((dir_ + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open((dir_ + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || chdir((dir_ + "/pics").c_str()) != 0) _exit(127);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (from == keys_from::pipe) close(in_pipe[1]);
      // A file system without unnamed temporaries: the copy's temporary has
      // a name, which is what an ending signal could leave behind.
      setenv("TOV_FAULTS", "tmpfile:1:EOPNOTSUPP,write:4:STOP", 1);
      execl(binary.c_str(), binary.c_str(), data.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (from == keys_from::pipe) {
      close(in_pipe[0]);
      const bool written = write(in_pipe[1], keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
      close(in_pipe[1]);
      if (!written) return -1;
    }
    return pid;
  }

  // Waits, bounded, for the child to stop (stopped true) or to end; its
  // status. False when neither happened in time.
  static bool wait_child(pid_t pid, bool stopped, int* status) {
    for (int waited = 0; waited < wait_ms; ++waited) {
      const pid_t r = waitpid(pid, status, WNOHANG | (stopped ? WUNTRACED : 0));
      if (r == pid) return true;
      usleep(1000);
    }
    return false;
  }

  const std::string keys = "6" "0\r";  // leave the settings screen, destination 0
  std::string dir_;
};

TEST_F(EndingSignalsTest, SignalAtTheCopyRemovesItsTemporaryWithKeysFromAPipeOrAFile) {
  const int before = testing::failures_so_far();
  const std::string source = pattern_bytes(1u << 20);
  struct ending {
    int signal;
    const char* name;
  };
  const ending endings[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  constexpr int rounds = 20;
  int clean = 0;
  for (int round = 0; round < rounds; ++round) {
    const ending& e = endings[round % 3];
    const keys_from from = round % 2 == 0 ? keys_from::pipe : keys_from::file;
    SCOPED_TRACE(std::string(e.name) + (from == keys_from::pipe ? ", keys from a pipe" : ", keys from a file") +
                 ", round " + std::to_string(round));
    prepare(source);
    const pid_t pid = start(from);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_TRUE(wait_child(pid, true, &status));
    ASSERT_TRUE(WIFSTOPPED(status)) << read_file(dir_ + "/err.txt");
    // Stopped inside the copy: its temporary holds the first blocks.
    EXPECT_EQ(temporaries_in(dir_ + "/out").size(), 1u) << names_in(dir_ + "/out");
    kill(pid, e.signal);
    kill(pid, SIGCONT);
    if (!wait_child(pid, false, &status)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the run did not end";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == e.signal) << status;
    const bool left_nothing = temporaries_in(dir_ + "/out").empty();
    EXPECT_TRUE(left_nothing) << names_in(dir_ + "/out");
    EXPECT_FALSE(fs::exists(dir_ + "/out/BIG.PIC"));
    EXPECT_TRUE(read_file(dir_ + "/pics/BIG.PIC") == source);
    EXPECT_EQ(names_in(dir_ + "/data"), "CPDIR.P0 TOV_CNF.dat gload.dat ");
    if (left_nothing) ++clean;
  }
  record_case("SIGTERM, SIGINT or SIGHUP at a copy of 1 MB stopped at its third write, keys from a pipe or a "
              "file, 20 runs",
              "each run ends by its signal (exit code 128 + signal), " + std::to_string(clean) +
                  " of 20 leave no temporary file, the source whole, nothing under the copy's name",
              before);
}

}  // namespace
}  // namespace tov
