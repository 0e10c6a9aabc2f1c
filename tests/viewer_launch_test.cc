// Tests of the viewer launch: the argument layouts a viewer receives, the
// program name it gets as argument zero, the directory it runs in, and the
// messages when it cannot be started.
#include "handling/viewer_launch.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/machine_fixture.h"

namespace {

// The variable that makes this test program act as a recording viewer.
constexpr const char* record_variable = "TOV_TEST_VIEWER_RECORD";

// When started as a viewer, this program appends its argument vector
// ("[arg]" each) and its working directory to the file the variable names,
// and ends before any test runs.
struct recording_viewer {
  recording_viewer() {
    const char* record = std::getenv(record_variable);
    if (record == nullptr) return;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string args, arg;
    while (std::getline(cmdline, arg, '\0')) args += "[" + arg + "]";
    char cwd[4096] = {};
    if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
    std::ofstream(record, std::ios::app) << args << " in " << cwd << "\n";
    _exit(0);
  }
} const viewer_at_start;

}  // namespace

namespace tov {
namespace {

namespace fs = std::filesystem;

class ViewerLaunchTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    record = dir + "/record.txt";
    script = dir + "/view.sh";
    write_script(script, 0);
  }
  void TearDown() override {
    unsetenv(record_variable);
    if (!old_path.empty()) setenv("PATH", old_path.c_str(), 1);
    MachineTest::TearDown();
  }

  // A viewer script that records its arguments ("[arg]" each) and ends with code.
  void write_script(const std::string& path, int code) {
    write_file(path, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + record +
                         "'\necho >> '" + record + "'\nexit " + std::to_string(code) + "\n");
    fs::permissions(path, fs::perms(0755));
  }

  std::string view(const std::string& D, const char* O1, const char* O2, const char* name) {
    return run([&] { run_viewer(D.c_str(), O1, O2, name); });
  }

  std::string recorded() const { return exists(record) ? read_file(record) : "(no record)"; }

  void use_path(const std::string& path) {
    const char* now = std::getenv("PATH");
    old_path = now ? now : "/usr/bin:/bin";
    setenv("PATH", path.c_str(), 1);
  }

  std::string record, script, old_path;
};

TEST_F(ViewerLaunchTest, OptionsReachTheViewerByLayout) {
  struct layout_case {
    const char* O1;
    const char* O2;
    const char* arguments;
  };
  const layout_case cases[] = {
      {"", "", "[A.PIC]\n"},
      {"-x", "", "[-x][A.PIC]\n"},
      {"-x", "-y", "[-x][-y][A.PIC]\n"},
      {"", "-y", "[A.PIC]\n"},  // O2 goes only with O1
  };
  write_file("A.PIC", "picture");
  for (const layout_case& c : cases) {
    SCOPED_TRACE(std::string(c.O1) + "|" + c.O2);
    fs::remove(record);
    EXPECT_EQ(view(script, c.O1, c.O2, "A.PIC"), "");
    EXPECT_EQ(recorded(), c.arguments);
  }
}

TEST_F(ViewerLaunchTest, ViewerGetsItsPathAsArgumentZeroAndRunsInTheCurrentDirectory) {
  std::string self = fs::read_symlink("/proc/self/exe");
  setenv(record_variable, record.c_str(), 1);
  EXPECT_EQ(view(self, "-a", "-b", "B.PIC"), "");
  EXPECT_EQ(recorded(), "[" + self + "][-a][-b][B.PIC] in " + dir + "\n");
}

TEST_F(ViewerLaunchTest, ExitCodeOfTheViewerIsNeverReported) {
  for (int code : {0, 1, 3, 255}) {
    SCOPED_TRACE(code);
    write_script(script, code);
    EXPECT_EQ(view(script, "-x", "", "A.PIC"), "");
  }
}

TEST_F(ViewerLaunchTest, ViewerThatCannotStartIsReportedWithItsLayout) {
  struct failure_case {
    std::string D;
    const char* O1;
    const char* O2;
    const char* message;
  };
  const failure_case cases[] = {
      {dir + "/missing.exe", "", "", "load error [D,FL]\n"},
      {dir + "/missing.exe", "", "-y", "load error [D,FL]\n"},
      {dir + "/missing.exe", "-x", "", "load error [D,O1,FL]\n"},
      {dir + "/missing.exe", "-x", "-y", "load error [D,O1,O2,FL]\n"},
      {"", "", "", "load error [D,FL]\n"},
      {"", "-x", "-y", "load error [D,O1,O2,FL]\n"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.D + "|" + c.O1 + "|" + c.O2);
    EXPECT_EQ(view(c.D, c.O1, c.O2, "A.PIC"), c.message);
  }
}

TEST_F(ViewerLaunchTest, BareNameIsFoundThroughPathAndNeverInTheCurrentDirectory) {
  make_dir("bin");
  write_script(dir + "/bin/tovview", 0);
  write_script(dir + "/PLANTED.EXE", 0);
  use_path(dir + "/bin");
  EXPECT_EQ(view("tovview", "-x", "", "A.PIC"), "");
  EXPECT_EQ(recorded(), "[-x][A.PIC]\n");
  fs::remove(record);
  EXPECT_EQ(view("PLANTED.EXE", "", "", "A.PIC"), "load error [D,FL]\n");
  EXPECT_FALSE(exists(record));
}

}  // namespace
}  // namespace tov
