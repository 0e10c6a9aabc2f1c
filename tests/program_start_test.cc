// Starting programs: the argument vector, the extension rule, the PATH
// search that never looks in the current directory, the exit code and -1;
// file arguments given by alias reach the program as host paths, and a file
// name beginning with "-" as "./-".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "machine/interrupts_and_ports.h"
#include "platform/dos_files.h"
#include "platform/program_start.h"
#include "platform/register_blocks.h"
#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"

namespace {

// When started as a viewer with TOV_RECORD_ARGS set, this test program
// writes the argument vector it was given (NUL-separated, as the kernel
// holds it) to that file and ends with the code in TOV_RECORD_EXIT.
[[maybe_unused]] const bool recorder = [] {
  const char* record = std::getenv("TOV_RECORD_ARGS");
  if (!record) return false;
  const int in = ::open("/proc/self/cmdline", O_RDONLY);
  const int out = ::open(record, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char buffer[4096];
  ssize_t n;
  while (in >= 0 && out >= 0 && (n = ::read(in, buffer, sizeof buffer)) > 0)
    if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
  const char* code = std::getenv("TOV_RECORD_EXIT");
  ::_exit(code ? std::atoi(code) : 0);
}();

}  // namespace

namespace tov {
namespace {

class ProgramStartTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    setenv("TOV_RECORD_ARGS", (dir + "/args.bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("TOV_RECORD_ARGS");
    unsetenv("TOV_RECORD_EXIT");
    MachineTest::TearDown();
  }

  // Puts this test program at path as a viewer that records its arguments.
  void recorder_at(const std::string& path) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    ASSERT_EQ(::symlink(self, (dir + "/" + path).c_str()), 0);
  }

  // Writes a shell script that appends its tag to ran.txt and exits with code.
  void script_at(const std::string& path, const std::string& tag, int code = 0) {
    write_file(path, "#!/bin/sh\necho " + tag + " >> '" + dir + "/ran.txt'\nexit " +
                         std::to_string(code) + "\n");
    ASSERT_EQ(::chmod((dir + "/" + path).c_str(), 0755), 0);
  }

  // The recorded argument vector, one element per entry.
  std::vector<std::string> recorded() const {
    const std::string bytes = read_file("args.bin");
    std::vector<std::string> args;
    std::string current;
    for (char c : bytes) {
      if (c == '\0') {
        args.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    return args;
  }

  // Starts D with the file name A.PIC as its only argument.
  int start(const std::string& d) {
    const char* argv[] = {d.c_str(), "A.PIC", nullptr};
    return spawn_program(d.c_str(), argv);
  }

 private:
  std::string old_path_;
};

using args = std::vector<std::string>;

TEST_F(ProgramStartTest, ArgumentVectorReachesTheProgramExactly) {
  make_dir("bin");
  recorder_at("bin/view");
  const std::string d = dir + "/bin/view";
  const char* argv[] = {d.c_str(), "-x", "-y", "A B;$(touch pwned).PIC", nullptr};
  EXPECT_EQ(spawn_program(d.c_str(), argv), 0);
  EXPECT_EQ(recorded(), (args{d, "-x", "-y", "A B;$(touch pwned).PIC"}));
  EXPECT_FALSE(exists("pwned"));
}

TEST_F(ProgramStartTest, ArgumentZeroIsTheTextAsGiven) {
  make_dir("Bin");
  recorder_at("Bin/VIEW.com");
  EXPECT_EQ(start("bin\\view"), 0);
  EXPECT_EQ(recorded(), (args{"bin\\view", "A.PIC"}));
}

TEST_F(ProgramStartTest, FileNamesReachTheProgramInUtf8) {
  make_dir("bin");
  recorder_at("bin/view");
  const std::string name = testing::cp932("写真.PIC");
  const char* argv[] = {"bin/view", name.c_str(), nullptr};
  EXPECT_EQ(spawn_program("bin/view", argv), 0);
  EXPECT_EQ(recorded(), (args{"bin/view", "写真.PIC"}));
}

TEST_F(ProgramStartTest, ExtensionRuleComExeThenName) {
  make_dir("bin");
  script_at("bin/view.com", "com");
  script_at("bin/view.exe", "exe");
  script_at("bin/view", "bare");
  struct {
    const char* remove;  // taken away before the start, or nullptr
    const char* d;
    const char* ran;
  } steps[] = {
      {nullptr, "bin\\view", "com\n"},
      {nullptr, "bin\\view.exe", "exe\n"},
      {nullptr, "bin/VIEW.EXE", "exe\n"},
      {"bin/view.com", "bin\\view", "exe\n"},
      {"bin/view.exe", "bin\\view", "bare\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.d);
    if (s.remove) {
      ASSERT_EQ(::unlink((dir + "/" + s.remove).c_str()), 0);
    }
    ::unlink((dir + "/ran.txt").c_str());
    EXPECT_EQ(start(s.d), 0);
    EXPECT_EQ(read_file("ran.txt"), s.ran);
  }
  EXPECT_EQ(start("bin\\view.com"), -1);  // with an extension only that name
}

TEST_F(ProgramStartTest, BareNameIsFoundThroughPathOnly) {
  make_dir("first");
  make_dir("second");
  script_at("second/viewer", "path-second");
  script_at("VIEWER.com", "planted");
  script_at("viewer", "planted");
  setenv("PATH", (":.:first::" + dir + "/first:" + dir + "/second").c_str(), 1);
  EXPECT_EQ(start("VIEWER"), 0);
  EXPECT_EQ(read_file("ran.txt"), "path-second\n");
  script_at("first/viewer.exe", "path-first");
  ::unlink((dir + "/ran.txt").c_str());
  EXPECT_EQ(start("viewer"), 0);
  EXPECT_EQ(read_file("ran.txt"), "path-first\n");
}

TEST_F(ProgramStartTest, BareNameNotInPathIsNotStarted) {
  script_at("VIEW.com", "planted");
  setenv("PATH", (dir + "/nowhere").c_str(), 1);
  EXPECT_EQ(start("VIEW"), -1);
  EXPECT_FALSE(exists("ran.txt"));
}

TEST_F(ProgramStartTest, ProgramsThatCannotStartYieldMinusOne) {
  make_dir("bin");
  write_file("bin/data.exe", "not a program");  // no execute permission
  write_file("bin/broken", std::string("\x7f" "ELF garbage", 12));
  ASSERT_EQ(::chmod((dir + "/bin/broken").c_str(), 0755), 0);
  make_dir("bin/adir");
  script_at("bin/real", "real");
  for (const char* d : {"bin\\missing", "bin\\data.exe", "bin\\broken", "bin\\adir", "",
                        "A:\\BIN\\REAL", "nowhere\\real"}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(start(d), -1);
  }
  EXPECT_FALSE(exists("ran.txt"));
}

TEST_F(ProgramStartTest, ExitCodeIsReturned) {
  make_dir("bin");
  script_at("bin/seven", "seven", 7);
  EXPECT_EQ(start("bin/seven"), 7);
  write_file("bin/killed", "#!/bin/sh\nkill -TERM $$\n");
  ASSERT_EQ(::chmod((dir + "/bin/killed").c_str(), 0755), 0);
  EXPECT_EQ(start("bin/killed"), 128 + 15);
  recorder_at("bin/rec");
  setenv("TOV_RECORD_EXIT", "3", 1);
  EXPECT_EQ(start("bin/rec"), 3);
}

TEST_F(ProgramStartTest, ProgramRunsInTheCurrentDirectoryWithTheEnvironment) {
  make_dir("bin");
  write_file("bin/where", "#!/bin/sh\necho \"$(pwd) $TOV_PROBE_VALUE\" > where.txt\n");
  ASSERT_EQ(::chmod((dir + "/bin/where").c_str(), 0755), 0);
  setenv("TOV_PROBE_VALUE", "inherited", 1);
  EXPECT_EQ(start("bin/where"), 0);
  unsetenv("TOV_PROBE_VALUE");
  EXPECT_EQ(read_file("where.txt"), dir + " inherited\n");
}

TEST_F(ProgramStartTest, FileArgumentsReachTheProgramAsHostPaths) {
  make_dir("bin");
  recorder_at("bin/view");
  for (const char* f : {"IMG_20240101_123456.jpg", "-rf.jpg", "- dash.jpg", "-x", "A.PIC"}) write_file(f, "x");
  make_dir("sub");
  write_file("sub/long name.txt", "x");
  // The directory search gives out the aliases of the current directory.
  char buffer[find_buffer_size] = {};
  machine::segread(&segregs);
  set_find_buffer(segregs.ds, buffer);
  ASSERT_EQ(find_first("*.*"), 1);
  struct argument_case {
    std::vector<std::string> given;  // after argument zero
    args reached;
  };
  const argument_case cases[] = {
      {{"IMG_20~1.JPG"}, {"IMG_20240101_123456.jpg"}},
      {{"-v", "img_20~1.jpg"}, {"-v", "IMG_20240101_123456.jpg"}},
      {{"-rf.jpg"}, {"./-rf.jpg"}},
      {{"-DASH~1.JPG"}, {"./- dash.jpg"}},
      // An option stays an option, even where a file has its name.
      {{"-x", "A.PIC"}, {"-x", "A.PIC"}},
      {{"sub/LONGNA~1.TXT"}, {"sub/long name.txt"}},
      {{"NEW~1.PIC"}, {"NEW~1.PIC"}},
  };
  for (const argument_case& c : cases) {
    SCOPED_TRACE(c.given.back());
    std::vector<const char*> argv = {"bin/view"};
    for (const std::string& a : c.given) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    EXPECT_EQ(spawn_program("bin/view", argv.data()), 0);
    args expected = {"bin/view"};
    expected.insert(expected.end(), c.reached.begin(), c.reached.end());
    EXPECT_EQ(recorded(), expected);
  }
}

}  // namespace
}  // namespace tov
