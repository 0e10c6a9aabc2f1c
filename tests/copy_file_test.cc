// Tests of the file copy and of the removal of its source: the progress
// line and its marks, the bytes on disk, an existing target left untouched,
// failures of the file system (never a file under the target's name unless
// it is complete), what can be a source, the temporary files of ended runs,
// the removal rules, and a source that changes between its copy and its
// removal.
#include "handling/copy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "machine/dos/dos_streams.h"
#include "machine/system/fault_injection.h"
#include "machine/system/temporary_files.h"
#include "tests/support/test_machine.h"
#include "platform/keyboard.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/file_bytes.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temporary_names.h"

namespace {

// When set, the copy buffer (the one nothrow array of 1024 bytes) cannot be had.
bool refuse_copy_buffer = false;

}  // namespace

// The nothrow array form, replaced so that a test can refuse the copy
// buffer; everything else is served by the ordinary allocation.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (refuse_copy_buffer && size == 1024) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::names_in;

// The progress line that every copy prints first.
std::string progress(const std::string& source, const std::string& target) {
  return "[ " + source + " ] >>> [ " + target + " ] ";
}

// n bytes that a text translation would change: CR LF, Ctrl-Z, NUL, high bytes.
std::string binary_bytes(std::size_t n) {
  static const char pattern[] = "ab\r\n\x1a\0\xff\xa1\n\r";
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes += pattern[i % (sizeof pattern - 1)];
  return bytes;
}

fs::perms mode_of(const std::string& path) { return fs::status(path).permissions(); }

// Writes bytes as the whole file at a path (relative to the test's directory).
void put(const char* path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class CopyFileTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    machine::clear_faults();
  }
  void TearDown() override {
    machine::clear_faults();
    MachineTest::TearDown();
  }

  // Runs fl_copy and returns what it printed; the result goes to result.
  std::string copy(const std::string& source, const std::string& target, int16_t& result) {
    return run([&] { result = fl_copy(source.c_str(), target.c_str()); });
  }
};

TEST_F(CopyFileTest, OneMarkPerBlockAndEveryByteCopied) {
  struct block_case {
    std::size_t size;
    int marks;
  };
  const block_case cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {2048, 2}, {2500, 3}};
  make_dir("out");
  for (const block_case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes = binary_bytes(c.size);
    write_file("A.PIC", bytes);
    fs::remove(dir + "/out/A.PIC");
    int16_t result = -1;
    std::string printed = copy("A.PIC", "out/A.PIC", result);
    EXPECT_EQ(result, copy_done);
    EXPECT_EQ(printed, progress("A.PIC", "out/A.PIC") + std::string(c.marks, '\xA1') + "\n");
    ASSERT_TRUE(exists("out/A.PIC"));
    EXPECT_EQ(read_file("out/A.PIC"), bytes);
    EXPECT_EQ(read_file("A.PIC"), bytes);
  }
}

TEST_F(CopyFileTest, TargetWithBackslashesReachesTheDirectory) {
  make_dir("PICS/CAT");
  write_file("A.PIC", binary_bytes(2500));
  int16_t result = -1;
  std::string printed = copy("A.PIC", "PICS\\CAT\\A.PIC", result);
  EXPECT_EQ(result, copy_done);
  EXPECT_EQ(printed, progress("A.PIC", "PICS\\CAT\\A.PIC") + "\xA1\xA1\xA1\n");
  EXPECT_EQ(read_file("PICS/CAT/A.PIC"), binary_bytes(2500));
}

TEST_F(CopyFileTest, ExistingTargetOfAnyPermissionIsLeftUntouched) {
  const fs::perms modes[] = {fs::perms(0644), fs::perms(0444), fs::perms(0200), fs::perms(0)};
  make_dir("out");
  write_file("A.PIC", binary_bytes(3000));
  for (fs::perms mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::remove(dir + "/out/A.PIC");
    write_file("out/A.PIC", "old contents");
    fs::permissions(dir + "/out/A.PIC", mode);
    int16_t result = -1;
    std::string printed = copy("A.PIC", "out/A.PIC", result);
    EXPECT_EQ(result, copy_target_exists);
    EXPECT_EQ(printed, progress("A.PIC", "out/A.PIC"));
    EXPECT_EQ(mode_of(dir + "/out/A.PIC"), mode);
    fs::permissions(dir + "/out/A.PIC", fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(read_file("out/A.PIC"), "old contents");
  }
}

// A directory opens as no file, so it is no existing target to rename
// around: it cannot be written, as on DOS. The rename prompt's empty name
// makes the target the destination directory itself.
TEST_F(CopyFileTest, ADirectoryAsTheTargetCannotBeWritten) {
  const char* targets[] = {"out/A.PIC", "out/", "out\\", "out/sub/"};
  make_dir("out/A.PIC");
  make_dir("out/sub");
  write_file("A.PIC", "data");
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    int16_t result = -1;
    std::string printed = copy("A.PIC", target, result);
    EXPECT_EQ(result, copy_failed);
    EXPECT_EQ(printed, progress("A.PIC", target) + cp932("\nファイルが書き込めません！ [File 02]\n"));
    EXPECT_TRUE(fs::is_directory(dir + "/out/A.PIC"));
    EXPECT_TRUE(fs::is_empty(dir + "/out/A.PIC"));
    EXPECT_TRUE(fs::is_empty(dir + "/out/sub"));
    EXPECT_EQ(names_in(dir + "/out"), "A.PIC sub ");
    EXPECT_EQ(read_file("A.PIC"), "data");
  }
}

TEST_F(CopyFileTest, TargetNamedInOtherLetterCaseCountsAsExisting) {
  make_dir("out");
  write_file("out/A.PIC", "old contents");
  write_file("B.PIC", "data");
  int16_t result = -1;
  std::string printed = copy("B.PIC", "out/a.pic", result);
  EXPECT_EQ(result, copy_target_exists);
  EXPECT_EQ(printed, progress("B.PIC", "out/a.pic"));
  EXPECT_EQ(read_file("out/A.PIC"), "old contents");
  EXPECT_FALSE(exists("out/a.pic"));
}

TEST_F(CopyFileTest, SourceThatCannotBeOpenedFailsEvenWhenTheTargetExists) {
  make_dir("out");
  const std::string read_error = cp932("\nファイルが読み込めません！ [File 01]\n");
  for (bool target_exists : {false, true}) {
    SCOPED_TRACE(target_exists);
    fs::remove(dir + "/out/GONE.PIC");
    if (target_exists) write_file("out/GONE.PIC", "kept");
    int16_t result = -1;
    std::string printed = copy("GONE.PIC", "out/GONE.PIC", result);
    EXPECT_EQ(result, copy_failed);
    EXPECT_EQ(printed, progress("GONE.PIC", "out/GONE.PIC") + read_error);
    EXPECT_EQ(exists("out/GONE.PIC"), target_exists);
    if (target_exists) {
      EXPECT_EQ(read_file("out/GONE.PIC"), "kept");
    }
  }
}

TEST_F(CopyFileTest, TargetThatCannotBeCreatedFails) {
  write_file("A.PIC", "data");
  int16_t result = -1;
  std::string printed = copy("A.PIC", "nowhere/A.PIC", result);
  EXPECT_EQ(result, copy_failed);
  EXPECT_EQ(printed, progress("A.PIC", "nowhere/A.PIC") + cp932("\nファイルが書き込めません！ [File 02]\n"));
  EXPECT_FALSE(exists("nowhere"));
  EXPECT_EQ(read_file("A.PIC"), "data");
}

TEST_F(CopyFileTest, FailuresOfTheFileSystemMakeTheCopyFail) {
  struct fault_case {
    const char* kind;
    int err;
    const char* message;  // the message the copy ends with (UTF-8)
  };
  const fault_case cases[] = {
      {"write", ENOSPC, "\n書込に失敗しました。 [fl_copy]\n"},
      {"fsync", EIO, "\n書込に失敗しました。 [fl_copy]\n"},
      {"close", EIO, "\n書込に失敗しました。 [fl_copy]\n"},
      {"read", EIO, "\n読込に失敗しました。 [fl_copy]\n"},
  };
  make_dir("out");
  const std::string bytes = binary_bytes(2500);
  write_file("A.PIC", bytes);
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove(dir + "/out/A.PIC");
    machine::clear_faults();
    machine::inject_fault(c.kind, 1, c.err);
    int16_t result = -1;
    std::string printed = copy("A.PIC", "out/A.PIC", result);
    machine::clear_faults();
    EXPECT_EQ(result, copy_failed);
    const std::string head = progress("A.PIC", "out/A.PIC");
    const std::string tail = cp932(c.message);
    ASSERT_GE(printed.size(), head.size() + tail.size());
    EXPECT_EQ(printed.substr(0, head.size()), head);
    EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail);
    // Between the two only progress marks stand.
    EXPECT_EQ(printed.substr(head.size(), printed.size() - head.size() - tail.size()).find_first_not_of('\xA1'),
              std::string::npos);
    EXPECT_EQ(read_file("A.PIC"), bytes);
  }
}

TEST_F(CopyFileTest, FlushFailureComesAfterEveryMark) {
  make_dir("out");
  write_file("A.PIC", binary_bytes(2500));
  machine::inject_fault("fsync", 1, EIO);
  int16_t result = -1;
  std::string printed = copy("A.PIC", "out/A.PIC", result);
  EXPECT_EQ(result, copy_failed);
  EXPECT_EQ(printed, progress("A.PIC", "out/A.PIC") + "\xA1\xA1\xA1" + cp932("\n書込に失敗しました。 [fl_copy]\n"));
}

TEST_F(CopyFileTest, NoFileHasTheTargetsNameUnlessTheCopyIsComplete) {
  struct fault {
    const char* kind;
    int nth;
    int err;
  };
  struct step_case {
    const char* name;
    std::vector<fault> faults;
    int16_t result;
    bool target_made;  // a whole copy stands under the target's name
  };
  // The file system has no unnamed files: the copy goes to a named one.
  const fault named = {"tmpfile", 1, EOPNOTSUPP};
  const step_case cases[] = {
      // The unnamed temporary file, linked in under the target's name.
      {"no space at the first write", {{"write", 1, ENOSPC}}, copy_failed, false},
      {"no space at the third write", {{"write", 3, ENOSPC}}, copy_failed, false},
      {"read error mid-copy", {{"read", 2, EIO}}, copy_failed, false},
      {"failed flush of the copy", {{"fsync", 1, EIO}}, copy_failed, false},
      {"failed close of the copy", {{"close", 1, EIO}}, copy_failed, false},
      {"no space for the unnamed file: no named one is tried", {{"open", 2, ENOSPC}}, copy_failed, false},
      {"no link by descriptor (no capability): through /proc/self/fd", {{"link", 1, ENOENT}}, copy_done, true},
      {"neither link works", {{"link", 1, ENOENT}, {"link", 2, EIO}}, copy_failed, false},
      {"failed flush of the directory after the link", {{"fsync", 2, EIO}}, copy_failed, true},
      // A file system without unnamed files (a kernel without them says
      // EISDIR): a named temporary file, renamed without replacing.
      {"no unnamed files: a named temporary file", {named}, copy_done, true},
      {"a kernel without unnamed files: a named temporary file", {{"tmpfile", 1, EISDIR}}, copy_done, true},
      {"named: no space at the third write", {named, {"write", 3, ENOSPC}}, copy_failed, false},
      {"named: failed close of the copy", {named, {"close", 1, EIO}}, copy_failed, false},
      {"named: failed rename into the target's name", {named, {"rename", 1, EIO}}, copy_failed, false},
      {"named: no rename without replacing, and no hard link either",
       {named, {"rename", 1, EINVAL}, {"link", 1, EPERM}},
       copy_failed,
       false},
      {"named: no rename without replacing: a hard link instead", {named, {"rename", 1, EINVAL}}, copy_done,
       true},
      {"named: no renameat2 in the kernel: a hard link instead", {named, {"rename", 1, ENOSYS}}, copy_done, true},
      {"named: hard link made, its temporary name cannot go",
       {named, {"rename", 1, EINVAL}, {"unlink", 1, EIO}},
       copy_done,
       true},
      // The copy is whole under its name, but not known to be on disk.
      {"named: failed flush of the directory after the rename", {named, {"fsync", 2, EIO}}, copy_failed, true},
  };
  make_dir("out");
  const std::string bytes = binary_bytes(400000);
  write_file("A.PIC", bytes);
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir + "/out");
    make_dir("out");
    machine::clear_faults();
    for (const fault& f : c.faults) machine::inject_fault(f.kind, f.nth, f.err);
    int16_t result = -1;
    copy("A.PIC", "out/A.PIC", result);
    machine::clear_faults();
    EXPECT_EQ(result, c.result);
    if (c.target_made) {
      EXPECT_EQ(read_file("out/A.PIC"), bytes);
    }
    // A temporary name that the file system would not let go is removed on
    // the way out; otherwise nothing else is left in the destination.
    machine::remove_temporaries();
    EXPECT_EQ(names_in(dir + "/out"), c.target_made ? "A.PIC " : "");
    EXPECT_EQ(read_file("A.PIC"), bytes);
  }
}

TEST_F(CopyFileTest, FileThatTakesTheNameDuringTheCopyIsNotReplaced) {
  struct naming_case {
    const char* name;
    const char* naming;  // the call that names the copy
    bool named;          // a named temporary file (no unnamed files)
  };
  const naming_case cases[] = {
      {"unnamed temporary file, linked in", "link", false},
      {"named temporary file, renamed", "rename", true},
  };
  make_dir("out");
  write_file("A.PIC", binary_bytes(2500));
  for (const naming_case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir + "/out");
    make_dir("out");
    machine::clear_faults();
    if (c.named) machine::inject_fault("tmpfile", 1, EOPNOTSUPP);
    // Another program makes out/A.PIC between the copy's flush and its naming.
    machine::inject_hook(c.naming, 1, [] { put("out/A.PIC", "someone else's"); });
    int16_t result = -1;
    std::string printed = copy("A.PIC", "out/A.PIC", result);
    EXPECT_EQ(result, copy_failed);
    EXPECT_EQ(printed,
              progress("A.PIC", "out/A.PIC") + "\xA1\xA1\xA1" + cp932("\n書込に失敗しました。 [fl_copy]\n"));
    EXPECT_EQ(read_file("out/A.PIC"), "someone else's");
    EXPECT_EQ(names_in(dir + "/out"), "A.PIC ");
  }
}

TEST_F(CopyFileTest, CopyInProgressHasNoNameWhereUnnamedFilesExist) {
  struct during_case {
    const char* name;
    bool named;
  };
  for (const during_case& c : {during_case{"unnamed", false}, during_case{"named (no unnamed files)", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir + "/out");
    make_dir("out");
    write_file("A.PIC", binary_bytes(300000));
    machine::clear_faults();
    if (c.named) machine::inject_fault("tmpfile", 1, EOPNOTSUPP);
    // What the destination holds at the copy's second write.
    static std::string during;
    during = "(not looked at)";
    machine::inject_hook("write", 2, [] { during = names_in("out"); });
    int16_t result = -1;
    copy("A.PIC", "out/A.PIC", result);
    EXPECT_EQ(result, copy_done);
    if (c.named) {
      const std::vector<std::string> temporaries = testing::temporaries_in(dir + "/out");
      EXPECT_EQ(temporaries.size(), 0u);
      const std::string own = testing::temporary_name(testing::boot_id_digits(), testing::pid_namespace_inode(),
                                                      getpid(), 0);
      // This run's temporary: this boot, this namespace, this process.
      EXPECT_EQ(during.substr(0, own.rfind('-') + 1), own.substr(0, own.rfind('-') + 1)) << during;
    } else {
      EXPECT_EQ(during, "");
    }
    EXPECT_EQ(names_in(dir + "/out"), "A.PIC ");
  }
}

TEST_F(CopyFileTest, OnlyARegularFileCanBeASource) {
  make_dir("out");
  make_dir("DIR.PIC");
  ASSERT_EQ(mkfifo((dir + "/FIFO.PIC").c_str(), 0644), 0);  // no writer: opened blocking, it would wait
  fs::create_symlink("DIR.PIC", dir + "/TODIR.PIC");
  fs::create_symlink("GONE.PIC", dir + "/DANGLE.PIC");
  const std::string cannot_read = cp932("\nファイルが読み込めません！ [File 01]\n");
  for (const char* source : {"DIR.PIC", "FIFO.PIC", "TODIR.PIC", "DANGLE.PIC", "/dev/null"}) {
    SCOPED_TRACE(source);
    const std::string target = std::string("out/") + (source[0] == '/' ? "NULL.PIC" : source);
    int16_t result = -1;
    std::string printed = copy(source, target, result);
    EXPECT_EQ(result, copy_failed);
    EXPECT_EQ(printed, progress(source, target) + cannot_read);
    EXPECT_EQ(names_in(dir + "/out"), "");
  }
  // A symbolic link to a regular file is read as that file.
  write_file("REAL.PIC", binary_bytes(1500));
  fs::create_symlink("REAL.PIC", dir + "/LINK.PIC");
  int16_t result = -1;
  copy("LINK.PIC", "out/LINK.PIC", result);
  EXPECT_EQ(result, copy_done);
  EXPECT_EQ(read_file("out/LINK.PIC"), binary_bytes(1500));
  EXPECT_FALSE(fs::is_symlink(dir + "/out/LINK.PIC"));
}

TEST_F(CopyFileTest, OnlyTemporaryFilesOfEndedRunsAreRemovedFromTheDestination) {
  const std::string boot = testing::boot_id_digits();
  const uint64_t space = testing::pid_namespace_inode();
  ASSERT_EQ(boot.size(), 32u);
  ASSERT_NE(space, 0u);
  const pid_t gone = testing::ended_process();
  ASSERT_GT(gone, 0);
  std::string other_boot = boot;
  other_boot[0] = boot[0] == '0' ? '1' : '0';
  const std::string gone_text = std::to_string(gone);
  make_dir("out");
  struct kept_file {
    std::string name;
    const char* why;
  };
  const std::vector<kept_file> kept = {
      {".tov-999999-1.tmp", "a user's file in the older form"},
      {".tov-" + gone_text + "-1.tmp", "the older form, its process gone"},
      {testing::temporary_name(boot, space, 1, 4), "a run that still goes on (process 1 always exists)"},
      {testing::temporary_name(boot, space, getpid(), 99), "this run's own"},
      {testing::temporary_name(other_boot, space, gone, 1), "another boot's (another host's, or before a reboot)"},
      {testing::temporary_name(boot, space + 1, gone, 1), "another PID namespace's, its pid unknown here"},
      {testing::temporary_name(boot, space, gone, 1) + "x", "not a name of ours"},
      {".tov-" + boot + "-" + std::to_string(space) + "-" + gone_text + ".tmp", "no serial number"},
      {".tov-" + boot + "-" + std::to_string(space) + "-0" + gone_text + "-1.tmp", "a pid with a leading zero"},
      {"tov-" + boot + "-" + std::to_string(space) + "-" + gone_text + "-1.tmp", "no leading dot"},
  };
  for (const kept_file& k : kept) write_file("out/" + k.name, k.why);
  // Of the pattern and of an ended run, but no regular file of the user's.
  const std::string as_directory = testing::temporary_name(boot, space, gone, 2);
  const std::string as_link = testing::temporary_name(boot, space, gone, 3);
  const std::string as_fifo = testing::temporary_name(boot, space, gone, 4);
  make_dir("out/" + as_directory);
  write_file("linked.txt", "what the link names");
  fs::create_symlink(dir + "/linked.txt", dir + "/out/" + as_link);
  ASSERT_EQ(mkfifo((dir + "/out/" + as_fifo).c_str(), 0600), 0);
  std::vector<std::string> expected = {as_directory, as_link, as_fifo};
  if (geteuid() == 0) {
    const std::string others = testing::temporary_name(boot, space, gone, 5);
    write_file("out/" + others, "another user's");
    ASSERT_EQ(chown((dir + "/out/" + others).c_str(), 65534, 65534), 0);
    expected.push_back(others);
  }
  // Left by a killed run of this boot and namespace: these go.
  write_file("out/" + testing::temporary_name(boot, space, gone, 1), "left by a killed run");
  write_file("out/" + testing::temporary_name(boot, space, gone, 12), "left by a killed run");
  write_file("A.PIC", "data");
  int16_t result = -1;
  copy("A.PIC", "out/A.PIC", result);
  EXPECT_EQ(result, copy_done);
  for (const kept_file& k : kept) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(read_file("out/" + k.name), k.why);
    expected.push_back(k.name);
  }
  expected.push_back("A.PIC");
  std::sort(expected.begin(), expected.end());
  std::string listing;
  for (const std::string& name : expected) listing += name + " ";
  EXPECT_EQ(names_in(dir + "/out"), listing);
  EXPECT_EQ(read_file("linked.txt"), "what the link names");
}

TEST_F(CopyFileTest, SweepThatFailsRemovesNothingAndTheCopyGoesOn) {
  const std::string left = testing::temporary_name(testing::boot_id_digits(), testing::pid_namespace_inode(),
                                                   testing::ended_process(), 1);
  make_dir("out");
  write_file("A.PIC", "data");
  for (int nth : {1, 2}) {  // the listing, the look at the one candidate
    SCOPED_TRACE(nth);
    fs::remove(dir + "/out/A.PIC");
    write_file("out/" + left, "left by a killed run");
    machine::clear_faults();
    machine::inject_fault("sweep", nth, EIO);
    int16_t result = -1;
    copy("A.PIC", "out/A.PIC", result);
    machine::clear_faults();
    EXPECT_EQ(result, copy_done);
    EXPECT_EQ(names_in(dir + "/out"), left + " A.PIC ");
  }
}

TEST_F(CopyFileTest, NoCopyBufferEndsTheRun) {
  write_file("A.PIC", "data");
  make_dir("out");
  EXPECT_EXIT(
      {
        static std::string expected = progress("A.PIC", "out/A.PIC") + cp932("メモリーがありません  (rwbuf) \n");
        machine::capture_begin();
        std::atexit([] {
          std::fflush(stdout);
          std::fputs(machine::capture_end() == expected ? "printed as expected\n" : "printed otherwise\n", stderr);
        });
        refuse_copy_buffer = true;
        fl_copy("A.PIC", "out/A.PIC");
      },
      ::testing::ExitedWithCode(1), "printed as expected");
  EXPECT_FALSE(exists("out/A.PIC"));
}

// A file's modification and access time in nanoseconds, by stat (which
// reads nothing, so the access time stays).
std::pair<int64_t, int64_t> times_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {-1, -1};
  return {st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_atim.tv_sec * 1000000000LL + st.st_atim.tv_nsec};
}

TEST_F(CopyFileTest, CopyForAMoveKeepsTheSourcesTimesAPlainCopyIsNew) {
  // 2009-02-13, with nanoseconds, the access time after the modification.
  const timespec old_times[2] = {{1234567999, 987654321}, {1234567890, 123456789}};
  make_dir("out");
  for (const int16_t removal : {int16_t{1}, int16_t{0}, int16_t{2}}) {
    SCOPED_TRACE(removal);
    write_file("A.PIC", binary_bytes(300000));
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/A.PIC").c_str(), old_times, 0), 0);
    fs::remove(dir + "/out/A.PIC");
    delete_after_copy = removal;
    int16_t result = -1;
    copy("A.PIC", "out/A.PIC", result);
    ASSERT_EQ(result, copy_done);
    const auto [modified, accessed] = times_of(dir + "/out/A.PIC");
    if (removal == 1) {
      EXPECT_EQ(modified, 1234567890123456789LL);
      EXPECT_EQ(accessed, 1234567999987654321LL);
    } else {
      // Only a move (removal exactly 1) keeps them: a copy is a new file.
      EXPECT_GT(modified, 1600000000000000000LL);
    }
    EXPECT_EQ(read_file("out/A.PIC"), binary_bytes(300000));
  }
}

TEST_F(CopyFileTest, MoveWhoseTimesCannotBeKeptIsAFailedCopy) {
  make_dir("out");
  write_file("A.PIC", binary_bytes(3000));
  delete_after_copy = 1;
  machine::inject_fault("times", 1, EPERM);
  int16_t result = -1;
  const std::string printed = copy("A.PIC", "out/A.PIC", result);
  EXPECT_EQ(result, copy_failed);
  EXPECT_EQ(printed, progress("A.PIC", "out/A.PIC") + "\xA1\xA1\xA1" + cp932("\nファイルの日付が保てません！ [fl_copy]\n"));
  EXPECT_EQ(names_in(dir + "/out"), "");
  EXPECT_EQ(read_file("A.PIC"), binary_bytes(3000));
}

class CopyFileRemoveTest : public CopyFileTest {
 protected:
  void SetUp() override {
    CopyFileTest::SetUp();
    make_dir("out");
    write_file("A.PIC", "data");
    // A time stamp of a year ago, so that any change made now shows in it.
    fs::last_write_time(dir + "/A.PIC", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    catalogue[0] = {"A.PIC", 21};
  }

  // Copies A.PIC into out/, as the removal always follows a copy, and then
  // removes the source; what the removal printed.
  std::string remove() {
    fs::remove(dir + "/out/A.PIC");
    int16_t result = -1;
    copy("A.PIC", "out/A.PIC", result);
    EXPECT_EQ(result, copy_done);
    return run([&] { remove_source("A.PIC", catalogue, 0); });
  }

  void make_read_only() { fs::permissions(dir + "/A.PIC", fs::perms(0444)); }

  file_entry catalogue[2] = {};
  const std::string cannot_delete = cp932("ファイルの削除が出来ません\n");
  const std::string source_changed =
      cp932("転送中に元のファイルが変わりました。元のファイルは消さずに残します。\nなにか押して下さい。\n");
};

TEST_F(CopyFileRemoveTest, OnlyTheValueOneRemoves) {
  for (int16_t flag : {0, 2, 9, -1}) {
    SCOPED_TRACE(flag);
    delete_after_copy = flag;
    EXPECT_EQ(remove(), "");
    EXPECT_TRUE(exists("A.PIC"));
    EXPECT_EQ(catalogue[0].state, 21);
  }
  delete_after_copy = 1;
  EXPECT_EQ(remove(), "");
  EXPECT_FALSE(exists("A.PIC"));
  EXPECT_EQ(catalogue[0].state, state_removed);
}

TEST_F(CopyFileRemoveTest, ReadOnlySourceLosesItsAttributeAndGoes) {
  delete_after_copy = 1;
  make_read_only();
  EXPECT_EQ(remove(), "");
  EXPECT_FALSE(exists("A.PIC"));
  EXPECT_EQ(catalogue[0].state, state_removed);
}

TEST_F(CopyFileRemoveTest, UndeletableSourceThatIsNotReadOnlyGivesTheMessageWithoutAWait) {
  delete_after_copy = 1;
  machine::inject_fault("unlink", 1, EACCES);
  keys("z");
  EXPECT_EQ(remove(), cannot_delete);
  EXPECT_TRUE(exists("A.PIC"));
  EXPECT_EQ(catalogue[0].state, 21);
  EXPECT_EQ(read_no_echo(), 'z');  // the key typed ahead was not taken
}

TEST_F(CopyFileRemoveTest, ReadOnlySourceThatStillCannotBeDeletedWaitsAndStaysWritable) {
  delete_after_copy = 1;
  make_read_only();
  machine::inject_fault("unlink", 1, EACCES);
  machine::inject_fault("unlink", 2, EACCES);
  keys("zy");
  EXPECT_EQ(remove(), cannot_delete);
  EXPECT_TRUE(exists("A.PIC"));
  EXPECT_EQ(catalogue[0].state, 21);
  EXPECT_NE(mode_of(dir + "/A.PIC") & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(read_no_echo(), 'y');  // the wait took one key
}

TEST_F(CopyFileRemoveTest, AttributeThatCannotBeClearedWaitsAndKeepsTheFile) {
  delete_after_copy = 1;
  make_read_only();
  machine::inject_fault("chmod", 1, EPERM);
  keys("zy");
  EXPECT_EQ(remove(), cannot_delete);
  EXPECT_TRUE(exists("A.PIC"));
  EXPECT_EQ(catalogue[0].state, 21);
  EXPECT_EQ(mode_of(dir + "/A.PIC") & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(read_no_echo(), 'y');
}

// What another program does to the source between the copy's flush and the
// removal, and what must be left in the current directory afterwards.
struct source_change {
  const char* name;
  void (*change)();
  const char* listing;     // the current directory's names
  const char* left_bytes;  // what A.PIC holds (nullptr: no A.PIC)
};

TEST_F(CopyFileRemoveTest, SourceChangedBeforeItsRemovalIsKept) {
  const source_change cases[] = {
      {"replaced by another file", [] { put("B.TMP", "other"); std::rename("B.TMP", "A.PIC"); }, "A.PIC out ",
       "other"},
      {"bytes appended", [] { std::ofstream("A.PIC", std::ios::app) << "+more"; }, "A.PIC out ", "data+more"},
      {"rewritten in place, same size", [] { put("A.PIC", "DATA"); }, "A.PIC out ", "DATA"},
      // Size, inode and modification time as the copy saw them: only the
      // status-change time shows the edit.
      {"edited in place, same size, its times put back",
       [] { ASSERT_TRUE(testing::edit_in_place_keeping_times("A.PIC", "DATA")); }, "A.PIC out ", "DATA"},
      {"gone, a name in other letter case beside it", [] { std::rename("A.PIC", "a.pic"); }, "a.pic out ",
       nullptr},
      {"gone", [] { std::remove("A.PIC"); }, "out ", nullptr},
  };
  delete_after_copy = 1;
  for (const source_change& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir + "/a.pic");
    write_file("A.PIC", "data");
    fs::last_write_time(dir + "/A.PIC", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    catalogue[0].state = 21;
    machine::inject_hook("recheck", 1, c.change);
    keys("zy");
    EXPECT_EQ(remove(), source_changed);
    EXPECT_EQ(read_no_echo(), 'y');  // the message waited for one key
    EXPECT_EQ(catalogue[0].state, 21);
    EXPECT_EQ(names_in(dir), c.listing);
    EXPECT_EQ(read_file("out/A.PIC"), "data");
    if (c.left_bytes) {
      EXPECT_EQ(read_file("A.PIC"), c.left_bytes);
    }
    if (std::string(c.listing).find("a.pic") != std::string::npos) {
      EXPECT_EQ(read_file("a.pic"), "data");
    }
  }
}

TEST_F(CopyFileRemoveTest, SourceThatCannotBeCheckedAgainIsKept) {
  delete_after_copy = 1;
  machine::inject_fault("recheck", 1, EIO);
  keys("z");
  EXPECT_EQ(remove(), source_changed);
  EXPECT_EQ(read_file("A.PIC"), "data");
  EXPECT_EQ(catalogue[0].state, 21);
}

TEST_F(CopyFileRemoveTest, RemovalWithoutACopyBeforeItKeepsTheSource) {
  delete_after_copy = 1;
  keys("z");
  EXPECT_EQ(run([&] { remove_source("A.PIC", catalogue, 0); }), source_changed);
  EXPECT_EQ(read_file("A.PIC"), "data");
  // A failed copy leaves nothing to remove either.
  write_file("out/A.PIC", "in the way");
  int16_t result = -1;
  copy("A.PIC", "out/A.PIC", result);
  EXPECT_EQ(result, copy_target_exists);
  keys("z");
  EXPECT_EQ(run([&] { remove_source("A.PIC", catalogue, 0); }), source_changed);
  EXPECT_EQ(read_file("A.PIC"), "data");
}

}  // namespace
}  // namespace tov
