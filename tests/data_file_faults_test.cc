// The data files under faults and in the forms users give them: a read that
// fails, a directory in a data file's place, and rewrites of symbolic links,
// of files with their own permission bits, of read-only files and in
// directories that take no new file. A data file is read whole or refused
// as a missing one is; a rewrite keeps what the user set.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/dest_pages.h"
#include "datafiles/settings_file.h"
#include "datafiles/viewer_table.h"
#include "handling/page_switch.h"
#include "machine/system/fault_injection.h"
#include "shared/shared_values.h"
#include "tests/support/case_summary.h"
#include "tests/support/cp932.h"
#include "tests/support/exit_capture.h"
#include "tests/support/page_fixture.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::record_case;

const bool summary_installed = testing::install_case_summary();

const std::string cannot_read_page = cp932("ファイルが読み込めません！ [File 02]\n");
const std::string cannot_read_table = cp932("ファイルが読み込めません！ [File 01]\n");
const std::string cannot_read_settings = cp932("ファイルが読み込めません！ [tov_cnf.dat]\n");
const std::string cannot_write_settings = cp932("ファイルが書き込めません！ [tov_cnf.dat]\n");
const std::string cannot_save_page = cp932("end ファイルが読み込めません！\n");

// The permission bits of a file (not following a link).
unsigned mode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

class DataFileFaultsTest : public testing::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    (void)summary_installed;
  }

  // Saves the page in a child that may end the run; the printed bytes and
  // the exit code (0 when it returned).
  std::pair<std::string, int> save_page_in_child() {
    int code = -1;
    EXPECT_EXIT(
        {
          testing::capture_until_exit(dir);
          save_page(page);
          std::exit(0);
        },
        [&](int status) {
          code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
          return code == 0 || code == 1;
        },
        "");
    return {testing::read_exit_capture(dir).out, code};
  }
};

// One read that fails: the n-th read of the file.
struct read_fault {
  const char* name;
  int nth;
  int err;
};

const read_fault read_faults[] = {
    {"the first read fails (EIO)", 1, EIO},
    {"the read after the data fails (EIO)", 2, EIO},
};

TEST_F(DataFileFaultsTest, PageThatCannotBeReadWholeIsRefusedAndNeverSavedOverTheRealOne) {
  const std::string real = "real/a/\r\nreal/b/\r\n";
  for (const read_fault& c : read_faults) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    load_known("CPDIR.P1", "one/\r\n");
    write_file("CPDIR.P0", real);
    machine::inject_fault("read", c.nth, c.err);
    EXPECT_EQ(run([&] { EXPECT_EQ(switch_page("P0", 0, page), 1); }), cannot_read_page);
    machine::clear_faults();
    EXPECT_STREQ(dest_name, "CPDIR.P1");
    EXPECT_EQ(lines(), std::vector<std::string>{"one/"});
    // Leaving the editor saves the page that is loaded, to its own file.
    keys("5");
    run([&] { EXPECT_EQ(switch_page("PE", 0, page), 0); });
    EXPECT_EQ(read_file("CPDIR.P0"), real);
    EXPECT_EQ(read_file("CPDIR.P1"), "one/\r\n");
    record_case(std::string("CPDIR.P0: ") + c.name,
                "\"ファイルが読み込めません！ [File 02]\", the page loaded before stays, the page "
                "editor saves that one to its own file, CPDIR.P0 whole",
                before);
  }
}

TEST_F(DataFileFaultsTest, ViewerTableThatCannotBeReadWholeEndsTheRun) {
  for (const read_fault& c : read_faults) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    write_file("gload.dat", "PIC;/bin/true\r\nJPG;/bin/true\r\n");
    gload_entry table[viewer_table_records] = {};
    EXPECT_EXIT(
        {
          testing::capture_until_exit(dir);
          machine::inject_fault("read", c.nth, c.err);
          load_viewer_table(base_dir, table);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(testing::read_exit_capture(dir).out, cannot_read_table);
    record_case(std::string("gload.dat: ") + c.name,
                "\"ファイルが読み込めません！ [File 01]\", exit code 1, as for a missing table", before);
  }
}

TEST_F(DataFileFaultsTest, SettingsThatCannotBeReadAreTakenAsMissing) {
  const int before = testing::failures_so_far();
  write_file("TOV_CNF.dat", "1111");
  stop_check = delete_after_copy = graphic_mode = select_mode = 5;
  machine::inject_fault("read", 1, EIO);
  EXPECT_EQ(run([] { load_settings(base_dir); }), cannot_read_settings);
  EXPECT_EQ(stop_check + delete_after_copy + graphic_mode + select_mode, 0);
  EXPECT_EQ(read_file("TOV_CNF.dat"), "1111");
  record_case("TOV_CNF.dat: the first read fails (EIO)",
              "\"ファイルが読み込めません！ [tov_cnf.dat]\", all flags 0, as for a missing file", before);
}

TEST_F(DataFileFaultsTest, DirectoryInADataFilesPlaceIsRefusedAsAMissingFile) {
  int before = testing::failures_so_far();
  load_known("CPDIR.P1", "one/\r\n");
  make_dir("CPDIR.P0");
  EXPECT_EQ(run([&] { EXPECT_EQ(load_page("CPDIR.P0", page), 1); }), cannot_read_page);
  EXPECT_STREQ(dest_name, "CPDIR.P1");
  EXPECT_EQ(lines(), std::vector<std::string>{"one/"});
  record_case("a directory named CPDIR.P0", "\"ファイルが読み込めません！ [File 02]\", the page before stays",
              before);

  before = testing::failures_so_far();
  make_dir("gload.dat");
  gload_entry table[viewer_table_records] = {};
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        load_viewer_table(base_dir, table);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(testing::read_exit_capture(dir).out, cannot_read_table);
  record_case("a directory named gload.dat", "\"ファイルが読み込めません！ [File 01]\", exit code 1", before);

  before = testing::failures_so_far();
  make_dir("TOV_CNF.dat");
  stop_check = 1;
  EXPECT_EQ(run([] { load_settings(base_dir); }), cannot_read_settings);
  EXPECT_EQ(stop_check, 0);
  EXPECT_EQ(run([] { save_settings(base_dir); }), cannot_write_settings);
  EXPECT_TRUE(fs::is_directory(dir + "/TOV_CNF.dat"));
  EXPECT_EQ(names_in(dir), "CPDIR.P0 CPDIR.P1 TOV_CNF.dat gload.dat ");
  record_case("a directory named TOV_CNF.dat",
              "\"ファイルが読み込めません！ [tov_cnf.dat]\" and flags 0; its save \"ファイルが書き込めません！ "
              "[tov_cnf.dat]\", the directory left alone, no temporary file",
              before);
}

// A symbolic link in a data file's place: the file it names is rewritten,
// the link stays, and no temporary file is left on either side.
TEST_F(DataFileFaultsTest, RewriteOfASymbolicLinkRewritesTheFileItNames) {
  const struct {
    const char* name;
    std::string link;    // what the link holds
    std::string named;   // the file it names, relative to dir
    bool named_exists;
  } cases[] = {
      {"a relative link", "kept/settings.dat", "kept/settings.dat", true},
      {"an absolute link", dir + "/kept/settings.dat", "kept/settings.dat", true},
      {"a link to a link", "kept/second", "kept/settings.dat", true},
      {"a link to a file not made yet", "kept/new.dat", "kept/new.dat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    fs::remove_all(dir + "/kept");
    fs::remove(dir + "/TOV_CNF.dat");
    make_dir("kept");
    if (c.named_exists) write_file(c.named, "0000");
    fs::create_symlink("settings.dat", dir + "/kept/second");
    fs::create_symlink(c.link, dir + "/TOV_CNF.dat");
    stop_check = 1, delete_after_copy = 0, graphic_mode = 1, select_mode = 0;
    EXPECT_EQ(run([] { save_settings(base_dir); }), "");
    EXPECT_TRUE(fs::is_symlink(dir + "/TOV_CNF.dat"));
    EXPECT_EQ(fs::read_symlink(dir + "/TOV_CNF.dat").string(), c.link);
    EXPECT_EQ(read_file(c.named), "1010");
    EXPECT_EQ(names_in(dir), "TOV_CNF.dat kept ");
    EXPECT_EQ(names_in(dir + "/kept"), c.named_exists ? "second settings.dat " : "new.dat second ");
    record_case(std::string("settings through ") + c.name,
                "the link stays, the file it names holds the new settings, no temporary file", before);
  }

  const int before = testing::failures_so_far();
  make_dir("pages");
  write_file("pages/page-3", "old/\r\n");
  fs::create_symlink(dir + "/pages/page-3", dir + "/CPDIR.P3");
  ASSERT_EQ(run([&] { EXPECT_EQ(load_page("CPDIR.P3", page), 0); }), "");
  std::snprintf(page[dest_count++], sizeof page[0], "new/");
  EXPECT_EQ(save_page_in_child(), std::make_pair(std::string(), 0));
  EXPECT_TRUE(fs::is_symlink(dir + "/CPDIR.P3"));
  EXPECT_EQ(read_file("pages/page-3"), "old/\r\nnew/\r\n");
  EXPECT_EQ(names_in(dir + "/pages"), "page-3 ");
  record_case("a page through a symbolic link", "the link stays, the file it names holds the new page", before);
}

TEST_F(DataFileFaultsTest, RewriteKeepsThePermissionBits) {
  for (const unsigned mode : {0600u, 0640u, 0664u, 0604u}) {
    SCOPED_TRACE(mode);
    const int before = testing::failures_so_far();
    write_file("TOV_CNF.dat", "0000");
    ASSERT_EQ(::chmod((dir + "/TOV_CNF.dat").c_str(), mode), 0);
    stop_check = 1;
    EXPECT_EQ(run([] { save_settings(base_dir); }), "");
    EXPECT_EQ(read_file("TOV_CNF.dat"), "1000");
    EXPECT_EQ(mode_of(dir + "/TOV_CNF.dat"), mode);
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", mode);
    record_case(std::string("settings file of mode ") + octal, std::string("new settings, mode ") + octal + " kept",
                before);
  }
}

// A read-only data file (no write bit for its owner) is not replaced: its
// save fails with the designed message, whoever runs TOV.
TEST_F(DataFileFaultsTest, ReadOnlyDataFileIsNotReplaced) {
  int before = testing::failures_so_far();
  write_file("TOV_CNF.dat", "0110");
  ASSERT_EQ(::chmod((dir + "/TOV_CNF.dat").c_str(), 0444), 0);
  stop_check = 1, delete_after_copy = 1, graphic_mode = 1, select_mode = 1;
  EXPECT_EQ(run([] { save_settings(base_dir); }), cannot_write_settings);
  EXPECT_EQ(read_file("TOV_CNF.dat"), "0110");
  EXPECT_EQ(mode_of(dir + "/TOV_CNF.dat"), 0444u);
  EXPECT_EQ(stop_check, 1);
  EXPECT_EQ(names_in(dir), "TOV_CNF.dat ");
  record_case("a read-only settings file (0444)",
              "\"ファイルが書き込めません！ [tov_cnf.dat]\", the run goes on, file and mode unchanged", before);

  before = testing::failures_so_far();
  load_known("CPDIR.P2", "old/\r\n");
  ASSERT_EQ(::chmod((dir + "/CPDIR.P2").c_str(), 0444), 0);
  std::snprintf(page[dest_count++], sizeof page[0], "new/");
  EXPECT_EQ(save_page_in_child(), std::make_pair(cannot_save_page, 1));
  EXPECT_EQ(read_file("CPDIR.P2"), "old/\r\n");
  EXPECT_EQ(mode_of(dir + "/CPDIR.P2"), 0444u);
  EXPECT_EQ(names_in(dir), "CPDIR.P2 TOV_CNF.dat ");
  record_case("a read-only page (0444)", "\"end ファイルが読み込めません！\", exit code 1, file and mode unchanged",
              before);
}

// A directory that takes no new file (the temporary file is refused with
// EACCES, as a directory without write permission refuses it to anyone
// but root) while the data file itself may be written: the file is
// rewritten in place, its old text cut off after the new one.
TEST_F(DataFileFaultsTest, DirectoryThatTakesNoNewFileGetsTheFileRewrittenInPlace) {
  int before = testing::failures_so_far();
  write_file("TOV_CNF.dat", "0000 and an old tail");
  ASSERT_EQ(::chmod((dir + "/TOV_CNF.dat").c_str(), 0600), 0);
  stop_check = 1, select_mode = 1;
  machine::inject_fault("open", 1, EACCES);
  EXPECT_EQ(run([] { save_settings(base_dir); }), "");
  machine::clear_faults();
  EXPECT_EQ(read_file("TOV_CNF.dat"), "1001");
  EXPECT_EQ(mode_of(dir + "/TOV_CNF.dat"), 0600u);
  EXPECT_EQ(names_in(dir), "TOV_CNF.dat ");
  record_case("settings in a directory that takes no new file",
              "rewritten in place: the new settings, the old tail cut off, mode kept", before);

  before = testing::failures_so_far();
  load_known("CPDIR.P4", "a/\r\nb/\r\nc/\r\n");
  dest_count = 1;
  std::snprintf(page[0], sizeof page[0], "z/");
  machine::inject_fault("open", 1, EACCES);
  const auto saved = save_page_in_child();
  EXPECT_EQ(saved, std::make_pair(std::string(), 0));
  EXPECT_EQ(read_file("CPDIR.P4"), "z/\r\n");
  record_case("a page in a directory that takes no new file", "rewritten in place: the new page, no more",
              before);

  // A failure while writing in place is reported as any failed save.
  before = testing::failures_so_far();
  write_file("TOV_CNF.dat", "0000");
  machine::inject_fault("open", 1, EACCES);
  machine::inject_fault("fsync", 1, EIO);
  EXPECT_EQ(run([] { save_settings(base_dir); }), cannot_write_settings);
  machine::clear_faults();
  record_case("a failed flush while rewriting in place", "\"ファイルが書き込めません！ [tov_cnf.dat]\"", before);

  // No file to write in place: nothing is made.
  before = testing::failures_so_far();
  fs::remove(dir + "/TOV_CNF.dat");
  machine::inject_fault("open", 1, EACCES);
  EXPECT_EQ(run([] { save_settings(base_dir); }), cannot_write_settings);
  machine::clear_faults();
  EXPECT_FALSE(exists("TOV_CNF.dat"));
  record_case("no settings file in a directory that takes no new file",
              "\"ファイルが書き込めません！ [tov_cnf.dat]\", nothing made", before);
}

// The same with a real directory without write permission, where the
// process is held to it (root is not).
TEST_F(DataFileFaultsTest, ReadOnlyDirectoryWithAWritableFile) {
  const int before = testing::failures_so_far();
  make_dir("ro");
  write_file("ro/TOV_CNF.dat", "0000");
  std::snprintf(base_dir, sizeof base_dir, "%s/ro/", dir.c_str());
  ASSERT_EQ(::chmod((dir + "/ro").c_str(), 0555), 0);
  stop_check = 1;
  const std::string printed = run([] { save_settings(base_dir); });
  ::chmod((dir + "/ro").c_str(), 0755);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(read_file("ro/TOV_CNF.dat"), "1000");
  EXPECT_EQ(names_in(dir + "/ro"), "TOV_CNF.dat ");
  record_case("settings in a directory of mode 0555",
              ::geteuid() == 0 ? "new settings, no temporary file (run as root, whom the mode does not hold "
                                 "back: replaced as anywhere)"
                               : "new settings, rewritten in place, no temporary file",
              before);
}

}  // namespace
}  // namespace tov
