// Faults of the file system, made on purpose through the file layer, and a
// copy killed half-way: what the user is told, and what stays on disk. A
// source is never removed unless its copy is whole; no file stands under a
// copy's name unless it is complete; a rewritten data file is either the old
// or the new one, never a part; no temporary file is left, and one that a
// killed run had to leave goes with the next run that copies there.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/dest_pages.h"
#include "datafiles/settings_file.h"
#include "driver/catalogue.h"
#include "handling/file_dialog.h"
#include "machine/dos/dos_streams.h"
#include "machine/system/fault_injection.h"
#include "shared/shared_values.h"
#include "tests/support/case_summary.h"
#include "tests/support/cp932.h"
#include "tests/support/exit_capture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temporary_names.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::names_in;
using testing::pattern_bytes;
using testing::record_case;

const bool summary_installed = testing::install_case_summary();

// The file dialog on one picture, with a viewer script that may do
// something to the files while the picture is shown.
class FaultsTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    (void)summary_installed;
    machine::clear_faults();
    make_dir("data");
    std::snprintf(base_dir, sizeof base_dir, "%s/data/", dir.c_str());
    set_viewer("");
    std::snprintf(table[0].type, sizeof table[0].type, "PIC");
    viewer_count = 1;
    stop_check = 1;
    delete_after_copy = 1;
  }
  void TearDown() override {
    machine::clear_faults();
    MachineTest::TearDown();
  }

  // The viewer: a shell script that runs action (in the current directory).
  void set_viewer(const std::string& action) {
    const std::string script = dir + "/view.sh";
    write_file(script, "#!/bin/sh\n" + action + "\nexit 0\n");
    fs::permissions(script, fs::perms(0755));
    std::snprintf(table[0].D, sizeof table[0].D, "%s", script.c_str());
  }

  // A page of the given lines, their directories made.
  void set_page(const std::vector<std::string>& lines) {
    dest_count = static_cast<int16_t>(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      std::snprintf(page[k], sizeof page[k], "%s", lines[k].c_str());
      make_dir(lines[k]);
    }
  }

  // The dialog for A.PIC after the given keys.
  std::string dialog(const std::string& typed) {
    catalogue[0] = {"A.PIC", 0};
    keys(typed);
    return run([&] { file_dialog(table, catalogue, page, 0, catalogue[0].state); });
  }

  // What became of a target, in words.
  std::string target_fate(const std::string& target, const std::string& source) {
    if (!exists(target)) return "no file under the target's name";
    const std::string got = read_file(target);
    if (got == source) return "the whole copy under the target's name";
    return "partial target of " + std::to_string(got.size()) + " of " + std::to_string(source.size()) +
           " bytes left";
  }

  gload_entry table[viewer_table_records] = {};
  file_entry catalogue[2] = {};
  dest_line page[dest_page_lines] = {};
  const std::string press_key = cp932("なにか押して下さい。\n");
};

TEST_F(FaultsTest, CopyThatFailsKeepsItsSource) {
  struct fault {
    const char* kind;
    int nth;
    int err;
  };
  struct copy_fault {
    const char* name;
    std::vector<fault> faults;
    std::size_t size;     // bytes of the source
    const char* message;  // what the copy ends with (UTF-8)
    bool named;           // the whole copy stands under the target's name
  };
  // A file system without unnamed temporary files: the copy goes to a named one.
  const fault no_unnamed = {"tmpfile", 1, EOPNOTSUPP};
  const copy_fault cases[] = {
      {"no space for the temporary file of the copy", {{"open", 2, ENOSPC}}, 3000,
       "\nファイルが書き込めません！ [File 02]\n", false},
      {"no space at the first write", {{"write", 1, ENOSPC}}, 3000, "\n書込に失敗しました。 [fl_copy]\n", false},
      {"no space at the third write, mid-copy", {{"write", 3, ENOSPC}}, 400000,
       "\n書込に失敗しました。 [fl_copy]\n", false},
      {"quota exceeded at the second write", {{"write", 2, EDQUOT}}, 400000,
       "\n書込に失敗しました。 [fl_copy]\n", false},
      {"failed flush to disk (fsync)", {{"fsync", 1, EIO}}, 40000, "\n書込に失敗しました。 [fl_copy]\n", false},
      {"failed close of the target", {{"close", 1, EIO}}, 40000, "\n書込に失敗しました。 [fl_copy]\n", false},
      {"failed link of the unnamed copy into the target's name (both ways)", {{"link", 1, EIO}, {"link", 2, EIO}},
       40000, "\n書込に失敗しました。 [fl_copy]\n", false},
      {"failed flush of the target's directory", {{"fsync", 2, EIO}}, 3000, "\n書込に失敗しました。 [fl_copy]\n",
       true},
      {"read error at the second read of the source", {{"read", 2, EIO}}, 400000,
       "\n読込に失敗しました。 [fl_copy]\n", false},
      {"read error at the first read of the source", {{"read", 1, EIO}}, 3000, "\n読込に失敗しました。 [fl_copy]\n",
       false},
      {"no unnamed files (EOPNOTSUPP), no space at the third write", {no_unnamed, {"write", 3, ENOSPC}}, 400000,
       "\n書込に失敗しました。 [fl_copy]\n", false},
      {"no unnamed files (EOPNOTSUPP), failed close of the target", {no_unnamed, {"close", 1, EIO}}, 40000,
       "\n書込に失敗しました。 [fl_copy]\n", false},
      {"no unnamed files (EOPNOTSUPP), failed rename into the target's name", {no_unnamed, {"rename", 1, EIO}},
       40000, "\n書込に失敗しました。 [fl_copy]\n", false},
  };
  set_page({"out/"});
  for (const copy_fault& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    const std::string source = pattern_bytes(c.size);
    write_file("A.PIC", source);
    fs::remove(dir + "/out/A.PIC");
    machine::clear_faults();
    for (const fault& f : c.faults) machine::inject_fault(f.kind, f.nth, f.err);
    const std::string printed = dialog("0\rz");
    machine::clear_faults();
    EXPECT_NE(printed.find(cp932(c.message) + press_key), std::string::npos);
    EXPECT_EQ(read_file("A.PIC"), source);
    EXPECT_EQ(catalogue[0].state, state_shown);
    EXPECT_EQ(exists("out/A.PIC"), c.named);
    if (c.named) {
      EXPECT_EQ(read_file("out/A.PIC"), source);
    }
    EXPECT_EQ(names_in(dir + "/out"), c.named ? "A.PIC " : "");
    record_case(c.name, "result 1 with \"" + std::string(c.message).substr(1, std::strlen(c.message) - 2) +
                            "\", source kept whole, " + target_fate("out/A.PIC", source) +
                            ", no temporary file",
                before);
  }
}

TEST_F(FaultsTest, SourceThatVanishesBeforeTheCopyIsReportedAndNothingIsMade) {
  const int before = testing::failures_so_far();
  set_page({"out/"});
  write_file("A.PIC", "picture");
  set_viewer("rm -f A.PIC");  // gone between the catalogue and the copy
  const std::string printed = dialog("0\rz");
  EXPECT_NE(printed.find(cp932("\nファイルが読み込めません！ [File 01]\n") + press_key), std::string::npos);
  EXPECT_FALSE(exists("out/A.PIC"));
  EXPECT_EQ(catalogue[0].state, state_shown);
  record_case("source removed by another program before the copy",
              "result 1 with \"ファイルが読み込めません！ [File 01]\", no target made, entry stays shown",
              before);
}

TEST_F(FaultsTest, DestinationRemovedDuringTheRunFailsTheCopyAndKeepsTheSource) {
  const int before = testing::failures_so_far();
  set_page({"out/sub/"});
  write_file("A.PIC", "picture");
  set_viewer("rm -rf out");  // the destination goes while the picture is shown
  const std::string printed = dialog("0\rz");
  EXPECT_NE(printed.find(cp932("\nファイルが書き込めません！ [File 02]\n") + press_key), std::string::npos);
  EXPECT_EQ(read_file("A.PIC"), "picture");
  EXPECT_FALSE(exists("out"));
  EXPECT_EQ(catalogue[0].state, state_shown);
  record_case("destination directory removed during the run",
              "result 1 with \"ファイルが書き込めません！ [File 02]\", source kept, no directory remade",
              before);
}

TEST_F(FaultsTest, TwinInOtherLetterCaseIsNeverTakenForTheFileShown) {
  struct twin_case {
    const char* name;
    const char* kept;   // the twin the user passed over
    const char* shown;  // the file sent, deleted by another program while shown
    int16_t removal;    // delete_after_copy
  };
  const twin_case cases[] = {
      {"twins LONGNAME_A.JPG and longname_a.jpg (LONGNA~1, LONGNA~2), copy mode", "LONGNAME_A.JPG",
       "longname_a.jpg", 0},
      {"twins LONGNAME_A.JPG and longname_a.jpg (LONGNA~1, LONGNA~2), move mode", "LONGNAME_A.JPG",
       "longname_a.jpg", 1},
      {"twins B.JPG and b.jpg, copy mode", "B.JPG", "b.jpg", 0},
      {"twins B.JPG and b.jpg, move mode", "B.JPG", "b.jpg", 1},
  };
  std::snprintf(table[0].type, sizeof table[0].type, "JPG");
  set_page({"out/"});
  for (const twin_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    for (const char* n : {"LONGNAME_A.JPG", "longname_a.jpg", "B.JPG", "b.jpg"}) fs::remove(dir + "/" + n);
    fs::remove_all(dir + "/out");
    make_dir("out");
    write_file(c.kept, pattern_bytes(3000));
    write_file(c.shown, pattern_bytes(2000));
    const std::string kept_sha = testing::file_sha256(dir + "/" + c.kept);
    file_entry twins[4] = {};
    build_catalogue("*.*", table, viewer_count, twins);
    ASSERT_EQ(file_count, 2);
    set_viewer(std::string("rm -f ") + c.shown);
    delete_after_copy = c.removal;
    keys("0\rz");
    const std::string printed = run([&] { file_dialog(table, twins, page, 1, twins[1].state); });
    EXPECT_NE(printed.find(cp932("\nファイルが読み込めません！ [File 01]\n") + press_key), std::string::npos);
    EXPECT_EQ(names_in(dir + "/out"), "");
    EXPECT_EQ(testing::file_sha256(dir + "/" + c.kept), kept_sha);
    EXPECT_FALSE(exists(c.shown));
    EXPECT_EQ(twins[0].state, 0);
    EXPECT_EQ(twins[1].state, state_shown);
    record_case(c.name,
                std::string("\"ファイルが読み込めません！ [File 01]\", nothing copied, the twin ") + c.kept +
                    " kept with its sha256, the entry stays shown",
                before);
  }
}

TEST_F(FaultsTest, SourceEditedInPlaceWithItsTimePutBackIsKept) {
  const int before = testing::failures_so_far();
  set_page({"out/"});
  const std::string source = pattern_bytes(5000);
  write_file("A.PIC", source);
  const std::string source_sha = testing::file_sha256(dir + "/A.PIC");
  // Another program edits the source in place while the copy is held just
  // after its flush, and puts its modification time back.
  machine::inject_hook("recheck", 1, [] {
    ASSERT_TRUE(testing::edit_in_place_keeping_times("A.PIC", "EDITED"));
  });
  const std::string printed = dialog("0\rz");
  const std::string edited = "EDITED" + source.substr(6);
  EXPECT_NE(printed.find(cp932("転送中に元のファイルが変わりました。元のファイルは消さずに残します。\n") + press_key),
            std::string::npos);
  EXPECT_EQ(testing::file_sha256(dir + "/A.PIC"), testing::sha256_of(edited));
  EXPECT_EQ(testing::file_sha256(dir + "/out/A.PIC"), source_sha);
  EXPECT_EQ(catalogue[0].state, state_shown);
  record_case("source edited in place during a move, its modification time put back, the flush held",
              "\"転送中に元のファイルが変わりました。\" and a key wait, the edited source kept (its new sha256), "
              "the copy whole with the sha256 read, the entry stays shown",
              before);
}

TEST_F(FaultsTest, DirectoryThatCannotBeCreatedIsReportedAndTheCopyFails) {
  struct mkdir_fault {
    const char* name;
    int err;
    const char* made;  // what the creation prints
    const char* held;
  };
  const mkdir_fault cases[] = {
      {"no space for a directory (ENOSPC)", ENOSPC,
       "make dir [new/sub/]\ndir make error [new/sub]\n", "\"dir make error [new/sub]\""},
      {"read-only file system (EROFS)", EROFS, "make dir [new/sub/]\ndir make error [new/sub]\n",
       "\"dir make error [new/sub]\""},
      // Access denied is DOS error 5, the code of an existing directory,
      // which creation passes over in silence.
      {"directory creation refused (EACCES)", EACCES, "make dir [new/sub/]\n",
       "no message (DOS error 5, as for an existing directory)"},
  };
  for (const mkdir_fault& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    fs::remove_all(dir + "/new");
    make_dir("new");
    dest_count = 1;
    std::snprintf(page[0], sizeof page[0], "new/sub/");
    machine::clear_faults();
    machine::inject_fault("mkdir", 1, c.err);
    const std::string made = run([&] { make_page_dirs(page); });
    machine::clear_faults();
    EXPECT_EQ(made, c.made);
    EXPECT_FALSE(exists("new/sub"));
    write_file("A.PIC", "picture");
    const std::string printed = dialog("0\rz");
    EXPECT_NE(printed.find(cp932("\nファイルが書き込めません！ [File 02]\n") + press_key), std::string::npos);
    EXPECT_EQ(read_file("A.PIC"), "picture");
    EXPECT_EQ(names_in(dir + "/new"), "");
    record_case(c.name,
                std::string(c.held) + "; the copy into it then fails with \"ファイルが書き込めません！ "
                "[File 02]\", source kept",
                before);
  }
}

// One fault while a data file is rewritten.
struct rewrite_fault {
  const char* name;
  const char* kind;
  int nth;
  int err;
  bool replaced;  // the new file is in place although the step failed
};

// The steps of a rewrite: temporary file, its data, its flush, its close,
// the rename over the old file, the flush of the directory after it.
const rewrite_fault rewrite_faults[] = {
    {"temporary file cannot be created (ENOSPC)", "open", 1, ENOSPC, false},
    {"no space while the data are written", "write", 1, ENOSPC, false},
    {"failed flush of the temporary file", "fsync", 1, EIO, false},
    {"failed close of the temporary file", "close", 1, EIO, false},
    {"rename over the old file fails", "rename", 1, EIO, false},
    {"failed flush of the directory after the rename", "fsync", 2, EIO, true},
};

TEST_F(FaultsTest, SettingsRewriteKeepsTheOldOrTheNewFileWhole) {
  for (const rewrite_fault& c : rewrite_faults) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    write_file("data/TOV_CNF.dat", "0110");
    stop_check = 1, delete_after_copy = 0, graphic_mode = 0, select_mode = 1;
    machine::clear_faults();
    machine::inject_fault(c.kind, c.nth, c.err);
    const std::string printed = run([] { save_settings(base_dir); });
    machine::clear_faults();
    EXPECT_EQ(printed, cp932("ファイルが書き込めません！ [tov_cnf.dat]\n"));
    EXPECT_EQ(read_file("data/TOV_CNF.dat"), c.replaced ? "1001" : "0110");
    EXPECT_EQ(names_in(dir + "/data"), "TOV_CNF.dat ");
    EXPECT_EQ(stop_check, 1);
    record_case(c.name,
                std::string("\"ファイルが書き込めません！ [tov_cnf.dat]\", run goes on, ") +
                    (c.replaced ? "new file whole" : "old file whole") + ", no temporary file",
                before);
  }
}

TEST_F(FaultsTest, PageRewriteEndsTheRunAndKeepsTheOldOrTheNewFileWhole) {
  const std::string old_page = "old/a/\r\nold/b/\r\n";
  for (const rewrite_fault& c : rewrite_faults) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    write_file("data/CPDIR.P3", old_page);
    std::snprintf(dest_name, sizeof dest_name, "CPDIR.P3");
    dest_count = 3;
    std::snprintf(page[0], sizeof page[0], "new/a/");
    std::snprintf(page[1], sizeof page[1], "new/b/");
    std::snprintf(page[2], sizeof page[2], "new/c/");
    EXPECT_EXIT(
        {
          testing::capture_until_exit(dir);
          machine::inject_fault(c.kind, c.nth, c.err);
          save_page(page);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(testing::read_exit_capture(dir).out, cp932("end ファイルが読み込めません！\n"));
    EXPECT_EQ(read_file("data/CPDIR.P3"), c.replaced ? "new/a/\r\nnew/b/\r\nnew/c/\r\n" : old_page);
    EXPECT_EQ(names_in(dir + "/data"), "CPDIR.P3 ");
    record_case(c.name,
                std::string("\"end ファイルが読み込めません！\", exit code 1, ") +
                    (c.replaced ? "new page whole" : "old page whole") + ", no temporary file",
                before);
  }
}

// A data directory and a picture directory for runs of the built program.
class FaultsRunTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    (void)summary_installed;
    make_dir("data");
    make_dir("pics");
    make_dir("out");
    write_file("data/gload.dat", "PIC;/bin/true;;\r\n");
    write_file("data/TOV_CNF.dat", "1100");  // no wait, remove after copy, continuous
    write_file("data/CPDIR.P0", dir + "/out/\r\n");
  }

  void expect_killed_copy_left_no_name(const std::string& source_sha, bool named_left);
};

TEST_F(FaultsRunTest, NoSpaceForTheSettingsAtStartUpLetsTheRunGoOn) {
  if (!machine::fault_switch_built()) GTEST_SKIP() << "TOV_FAULTS needs a test build (TOV_FAULT_SWITCH)";
  const int before = testing::failures_so_far();
  const std::string source = pattern_bytes(5000);
  write_file("pics/A.PIC", source);
  // The first write of a run is the rewrite of the settings after the
  // start-up settings screen.
  const testing::program_result r = testing::run_program(
      {testing::tov_binary(), dir + "/data/"}, "2" "6" "0\r", dir + "/pics", {"TOV_FAULTS=write:1:ENOSPC"});
  SCOPED_TRACE(r.err);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find(cp932("ファイルが書き込めません！ [tov_cnf.dat]\n")), std::string::npos);
  EXPECT_EQ(read_file("data/TOV_CNF.dat"), "1100");  // the choice made (removal off) is not kept
  EXPECT_EQ(names_in(dir + "/data"), "CPDIR.P0 TOV_CNF.dat gload.dat ");
  // The run went on with the choice in memory: copied, source kept.
  EXPECT_EQ(read_file("out/A.PIC"), source);
  EXPECT_EQ(read_file("pics/A.PIC"), source);
  record_case("no space for the settings at start-up (whole run, TOV_FAULTS)",
              "\"ファイルが書き込めません！ [tov_cnf.dat]\", run goes on and ends with 0, old settings "
              "file whole, no temporary file, the copy made",
              before);
}

// Starts the built program with the keys on a pipe for standard input
// (a file would be rewound at every prompt) and standard output into a
// pipe that is read only when the test drains it, in a process group of
// its own (the child's pid), so that the test can stop and continue it
// with everything it starts. env entries ("NAME=value") are added to its
// environment. Returns the child's pid; the parent's ends of the pipes go
// to in_fd and out_fd.
pid_t start_stalled(const std::vector<std::string>& argv, const std::string& typed, const std::string& cwd,
                    int* in_fd, int* out_fd, const std::vector<std::string>& env = {}) {
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(null, 2);
    close(in_pipe[1]);
    close(out_pipe[0]);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (write(in_pipe[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return -1;
  *in_fd = in_pipe[1];
  *out_fd = out_pipe[0];
  return pid;
}

// Size of a file, -1 when missing.
long long size_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Size of the largest temporary file of a copy in a directory, -1 when none.
long long largest_temporary(const std::string& path) {
  long long largest = -1;
  for (const std::string& name : testing::temporaries_in(path))
    largest = std::max(largest, size_of(path + "/" + name));
  return largest;
}

// Size of the largest file without a name in directory path that process
// pid holds open (an unnamed temporary file shows in /proc/PID/fd as
// "PATH/#INODE (deleted)"), -1 when it holds none.
long long largest_unnamed_file(pid_t pid, const std::string& path) {
  long long largest = -1;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (ec || target.rfind(path + "/#", 0) != 0 || target.find(" (deleted)") == std::string::npos) continue;
    largest = std::max(largest, size_of(e.path().string()));
  }
  return largest;
}

// Waits, in short steps and for a bounded time, until measure() reaches
// at least `bytes` or the process ends; true when it reached them.
template <typename Measure>
bool wait_for_bytes(pid_t pid, long long bytes, Measure measure, bool* ended, int* status) {
  for (int step = 0; step < 60000; ++step) {
    if (measure() >= bytes) return true;
    if (waitpid(pid, status, WNOHANG) == pid) {
      *ended = true;
      return false;
    }
    usleep(1000);
  }
  return false;
}

// After a run killed while it copied BIG.PIC into out/: the source is whole,
// nothing stands under the copy's name; an unnamed temporary file went with
// the process, a named one is all that is left. A next run that copies into
// out/ removes that file.
void FaultsRunTest::expect_killed_copy_left_no_name(const std::string& source_sha, bool named_left) {
  EXPECT_EQ(testing::file_sha256(dir + "/pics/BIG.PIC"), source_sha);
  EXPECT_EQ(names_in(dir + "/pics"), "BIG.PIC ");
  EXPECT_FALSE(exists("out/BIG.PIC"));
  if (named_left) {
    EXPECT_EQ(testing::temporaries_in(dir + "/out").size(), 1u) << names_in(dir + "/out");
    EXPECT_EQ(names_in(dir + "/out").find("BIG"), std::string::npos);
  } else {
    EXPECT_EQ(names_in(dir + "/out"), "");
  }
  EXPECT_EQ(names_in(dir + "/data"), "CPDIR.P0 TOV_CNF.dat gload.dat ");

  fs::remove(dir + "/pics/BIG.PIC");
  write_file("pics/A.PIC", "small");
  const testing::program_result r =
      testing::run_program({testing::tov_binary(), dir + "/data/"}, "6" "0\r", dir + "/pics");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(names_in(dir + "/out"), "A.PIC ");
  EXPECT_EQ(read_file("out/A.PIC"), "small");
}

TEST_F(FaultsRunTest, CopyKilledHalfWayLeavesTheSourceWholeAndNothingInTheDestination) {
  const int before = testing::failures_so_far();
  const std::size_t size = 64u << 20;
  write_file("pics/BIG.PIC", pattern_bytes(size));
  const std::string source_sha = testing::file_sha256(dir + "/pics/BIG.PIC");
  int in_fd = -1, out_fd = -1;
  const pid_t pid =
      start_stalled({testing::tov_binary(), dir + "/data/"}, "6" "0\r", dir + "/pics", &in_fd, &out_fd);
  ASSERT_GT(pid, 0);

  // Until the copy has written a first megabyte into its unnamed file.
  int status = 0;
  bool ended = false;
  long long written = -1;
  const bool copying = wait_for_bytes(
      pid, 1 << 20,
      [&] {
        written = largest_unnamed_file(pid, dir + "/out");
        return written;
      },
      &ended, &status);
  const std::string during = names_in(dir + "/out");
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(in_fd);
  close(out_fd);
  EXPECT_TRUE(copying);
  EXPECT_EQ(during, "");  // nothing of the copy in progress has a name
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_LT(written, static_cast<long long>(size));
  expect_killed_copy_left_no_name(source_sha, false);
  record_case("copy of 64 MB killed with SIGKILL half-way, removal on",
              "source whole (same sha256), nothing in the destination while it copied (" + std::to_string(written) +
                  " bytes in its unnamed file when killed) and nothing after; settings file whole",
              before);
}

TEST_F(FaultsRunTest, FilesThatAreNoStaleTemporariesOfThisHostStayThroughACopy) {
  struct stay_case {
    std::string name;  // in out/
    const char* what;
  };
  const std::string boot = testing::boot_id_digits();
  const uint64_t space = testing::pid_namespace_inode();
  ASSERT_EQ(boot.size(), 32u);
  const pid_t gone = testing::ended_process();
  std::string other_boot = boot;
  other_boot[31] = boot[31] == 'f' ? 'e' : 'f';
  const stay_case cases[] = {
      {".tov-999999-1.tmp", "a user's file .tov-999999-1.tmp in a destination"},
      {testing::temporary_name(other_boot, space, gone, 1),
       "a temporary file of another boot (another host's over NFS), its pid not running here"},
      {testing::temporary_name(boot, space + 7, gone, 1),
       "a temporary file of another PID namespace, its pid not running here"},
  };
  std::vector<std::string> sha;
  for (const stay_case& c : cases) {
    write_file("out/" + c.name, pattern_bytes(70000) + c.what);
    sha.push_back(testing::file_sha256(dir + "/out/" + c.name));
  }
  write_file("pics/A.PIC", "picture");
  const testing::program_result r =
      testing::run_program({testing::tov_binary(), dir + "/data/"}, "6" "0\r", dir + "/pics");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file("out/A.PIC"), "picture");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const int before = testing::failures_so_far();
    EXPECT_EQ(testing::file_sha256(dir + "/out/" + cases[i].name), sha[i]);
    record_case(cases[i].what, "stays through a move into its directory (the same sha256), the move made", before);
  }
}

// A program run in a PID namespace of its own (and a user namespace, so no
// privilege is needed), with a /proc of that namespace, as a container runs
// it: the sanitizers read /proc by their own process ids.
const std::vector<std::string> in_own_pid_namespace = {"/usr/bin/unshare", "--user",       "--pid",
                                                       "--fork",           "--map-root-user", "--mount-proc"};

// Why a program cannot run in a PID namespace of its own here, or "".
std::string unshare_refusal() {
  if (access("/usr/bin/unshare", X_OK) != 0) return "unshare (util-linux) is not installed";
  std::vector<std::string> argv = in_own_pid_namespace;
  argv.push_back("/bin/true");
  const testing::program_result r = testing::run_program(argv, "", "/");
  return r.exit_code == 0 ? "" : "unshare --user --pid is refused here: " + r.err;
}

// The smallest process id from 2 on that no process of this PID namespace has.
pid_t free_low_pid() {
  for (pid_t p = 2; p < 32768; ++p)
    if (kill(p, 0) != 0 && errno == ESRCH) return p;
  return -1;
}

// The process id a temporary file's name carries: the number before its serial.
long pid_in_name(const std::string& name) {
  const std::size_t serial = name.rfind('-');
  if (serial == std::string::npos || serial == 0) return -1;
  const std::size_t start = name.rfind('-', serial - 1);
  return start == std::string::npos ? -1 : std::atol(name.substr(start + 1, serial - start - 1).c_str());
}

TEST_F(FaultsRunTest, LiveTemporaryOfARunInAnotherPidNamespaceStays) {
  if (!machine::fault_switch_built()) GTEST_SKIP() << "TOV_FAULTS needs a test build (TOV_FAULT_SWITCH)";
  const std::string refusal = unshare_refusal();
  if (!refusal.empty()) GTEST_SKIP() << refusal;
  const int before = testing::failures_so_far();
  // The other run: in a PID namespace of its own, under a process id that
  // no process here has, moving 64 MB into out/ through a named temporary
  // file (a file system without unnamed files), held (SIGSTOP) once it has
  // written a first megabyte. In the namespace the shell is process 1 and
  // each /bin/true takes the next id, so tov gets inner_pid.
  const pid_t inner_pid = free_low_pid();
  ASSERT_GT(inner_pid, 1);
  write_file("pics/BIG.PIC", pattern_bytes(64u << 20));
  const std::string source_sha = testing::file_sha256(dir + "/pics/BIG.PIC");
  const std::string script = "i=2; while [ $i -lt $1 ]; do /bin/true; i=$((i+1)); done; shift; \"$@\"; exit $?";
  int in_fd = -1, out_fd = -1;
  std::vector<std::string> argv = in_own_pid_namespace;
  argv.insert(argv.end(), {"/bin/sh", "-c", script, "sh", std::to_string(inner_pid), testing::tov_binary(),
                           dir + "/data/"});
  const pid_t pid =
      start_stalled(argv, "6" "0\r", dir + "/pics", &in_fd, &out_fd, {"TOV_FAULTS=tmpfile:1:EOPNOTSUPP"});
  ASSERT_GT(pid, 0);
  close(in_fd);
  int status = 0;
  bool ended = false;
  const bool copying =
      wait_for_bytes(pid, 1 << 20, [&] { return largest_temporary(dir + "/out"); }, &ended, &status);
  kill(-pid, SIGSTOP);
  // Goes on to its end whatever happens below.
  struct resume {
    pid_t group;
    ~resume() { kill(-group, SIGCONT); }
  } resumed{pid};
  ASSERT_TRUE(copying) << (ended ? "the other run ended" : "no temporary file grew");
  const std::vector<std::string> live = testing::temporaries_in(dir + "/out");
  ASSERT_EQ(live.size(), 1u);
  ASSERT_EQ(pid_in_name(live[0]), inner_pid) << live[0];
  EXPECT_TRUE(kill(inner_pid, 0) != 0 && errno == ESRCH);  // no such process here

  // An ordinary move into the same directory from this namespace.
  make_dir("pics2");
  write_file("pics2/SMALL.PIC", "small");
  const testing::program_result r =
      testing::run_program({testing::tov_binary(), dir + "/data/"}, "6" "0\r", dir + "/pics2");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file("out/SMALL.PIC"), "small");
  EXPECT_EQ(testing::temporaries_in(dir + "/out"), live);

  // The other run goes on to its end: its move is whole.
  kill(-pid, SIGCONT);
  char sink[65536];
  while (read(out_fd, sink, sizeof sink) > 0) {
  }
  close(out_fd);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(testing::file_sha256(dir + "/out/BIG.PIC"), source_sha);
  EXPECT_FALSE(exists("pics/BIG.PIC"));
  EXPECT_EQ(names_in(dir + "/out"), "BIG.PIC SMALL.PIC ");
  record_case("a live run's temporary file in another PID namespace (unshare, pid " + std::to_string(inner_pid) +
                  " there, no such process here)",
              "stays through a move into its directory from this namespace while that run is held; its move "
              "of 64 MB then completes, the copy with the source's sha256",
              before);
}

// A copy of 1 MB killed with SIGKILL at its third write (TOV_FAULTS), with
// the temporary file unnamed, and named where the file system has no
// unnamed files.
TEST_F(FaultsRunTest, CopyKilledAtAnExactWriteLeavesNoFileUnderItsName) {
  if (!machine::fault_switch_built()) GTEST_SKIP() << "TOV_FAULTS needs a test build (TOV_FAULT_SWITCH)";
  struct kill_case {
    const char* name;
    const char* faults;
    bool named_left;
    const char* held;
  };
  // Write 1 is the settings' rewrite at start-up; the copy writes in blocks
  // of 128 KiB from write 2 on: the run dies at its third.
  const kill_case cases[] = {
      {"copy of 1 MB killed with SIGKILL at its third write (whole run, TOV_FAULTS)", "TOV_FAULTS=write:4:KILL",
       false,
       "source whole (same sha256), nothing under the target's name, nothing left in the destination (the unnamed "
       "file went with the process)"},
      {"copy of 1 MB killed with SIGKILL at its third write, no unnamed files (TOV_FAULTS tmpfile EOPNOTSUPP)",
       "TOV_FAULTS=tmpfile:1:EOPNOTSUPP,write:4:KILL", true,
       "source whole (same sha256), nothing under the target's name, a named temporary file of 256 KiB (this "
       "boot, this namespace, the killed pid) left, removed by the next run that copies there"},
  };
  const std::string boot = testing::boot_id_digits();
  const std::string space = std::to_string(testing::pid_namespace_inode());
  for (const kill_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    fs::remove_all(dir + "/out");
    make_dir("out");
    fs::remove(dir + "/pics/A.PIC");
    write_file("pics/BIG.PIC", pattern_bytes(1u << 20));
    const std::string source_sha = testing::file_sha256(dir + "/pics/BIG.PIC");
    const testing::program_result r =
        testing::run_program({testing::tov_binary(), dir + "/data/"}, "6" "0\r", dir + "/pics", {c.faults});
    EXPECT_EQ(r.exit_code, 128 + SIGKILL);
    if (c.named_left) {
      EXPECT_EQ(largest_temporary(dir + "/out"), 2 * 128 * 1024);
      const std::vector<std::string> left = testing::temporaries_in(dir + "/out");
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].rfind(".tov-" + boot + "-" + space + "-", 0), 0u) << left[0];
    }
    expect_killed_copy_left_no_name(source_sha, c.named_left);
    record_case(c.name, c.held, before);
  }
}

}  // namespace
}  // namespace tov
