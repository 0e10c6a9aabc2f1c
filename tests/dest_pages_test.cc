// Destination pages: loading "CPDIR.P?" files, switching pages, saving, and
// the directories that destination lines name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/dest_pages.h"
#include "handling/page_switch.h"
#include "machine/dos/dos_streams.h"
#include "machine/system/fault_injection.h"
#include "platform/keyboard.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/exit_capture.h"
#include "tests/support/page_fixture.h"

namespace tov {
namespace {

using testing::cp932;

using DestPagesTest = testing::PageTest;

// Each round loads the same file name over the page the round before left behind, so a load has to
// replace the old lines. The last case, an empty file after a two-line page, passes only if the
// count drops to zero.
TEST_F(DestPagesTest, LoadsLinesOfAPage) {
  // The longest line a page accepts; FailedLoadKeepsTheOldPage has a longer one refused.
  const std::string line80(80, 'a');
  struct page_case {
    const char* what;
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF lines", "/x/a/\n/x/b/\n", {"/x/a/", "/x/b/"}},
      {"CR LF lines", "/x/a/\r\n/x/b/\r\n", {"/x/a/", "/x/b/"}},
      {"a blank line is an empty destination", "a/\n\nb/\n", {"a/", "", "b/"}},
      {"a last line without a line end", "a/\nb/", {"a/", "b/"}},
      {"Ctrl-Z ends the data", "a/\n\x1a" "b/\n", {"a/"}},
      {"an 80-character line is one destination", line80 + "\nb/\n", {line80, "b/"}},
      {"an 80-character line then a blank one", line80 + "\r\n\r\nb/\r\n", {line80, "", "b/"}},
      {"an 80-character last line without a line end", "a/\n" + line80, {"a/", line80}},
      {"an empty file is a page of no lines", "", {}},
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("CPDIR.P5", c.file);
    // Cleared because the previous round loaded the same name; otherwise a load that failed to set
    // dest_name would still pass.
    std::memset(dest_name, 0, sizeof dest_name);
    EXPECT_EQ(run([&] { EXPECT_EQ(load_page("CPDIR.P5", page), 0); }), "");
    EXPECT_EQ(lines(), c.lines);
    EXPECT_STREQ(dest_name, "CPDIR.P5");
  }
}

// Twenty lines is the limit, so the last one lands at index 19; the next test adds one more and is
// refused.
TEST_F(DestPagesTest, TwentyLinesLoad) {
  std::string file;
  for (int k = 0; k < 20; ++k) file += "d" + std::to_string(k) + "/\n";
  load_known("CPDIR.P1", file);
  ASSERT_EQ(dest_count, 20);
  EXPECT_STREQ(page[19], "d19/");
}

// A refused load returns 1 and leaves lines, count and name as they were, even when the bad line
// comes after good ones. The page may therefore change only once the whole file has been accepted.
TEST_F(DestPagesTest, FailedLoadKeepsTheOldPage) {
  std::string twenty_one;
  for (int k = 0; k < 21; ++k) twenty_one += "n" + std::to_string(k) + "/\n";
  struct failure_case {
    const char* what;
    const char* file;  // nullptr: no such file
    std::string content;
    std::string out;
  } cases[] = {
      {"21 lines", "CPDIR.P2", twenty_one, cp932("データが多すぎます。< MAX 20 > cpdir.p?\n")},
      {"a missing file", nullptr, "", cp932("ファイルが読み込めません！ [File 02]\n")},
      {"a line past 80 characters", "CPDIR.P2", std::string(80, 'a') + "\nok/\n" + std::string(81, 'c') + "/\n",
       cp932("行が長すぎます。< MAX 80 > CPDIR.P2 3 行目\n")},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.what);
    load_known("CPDIR.P0", "old/a/\nold/b/\n");
    // The round before may have written CPDIR.P2, and the missing-file case writes none, so it has
    // to be removed here.
    std::filesystem::remove(dir + "/CPDIR.P2");
    if (c.file) write_file(c.file, c.content);
    EXPECT_EQ(run([&] { EXPECT_EQ(load_page("CPDIR.P2", page), 1); }), c.out);
    EXPECT_EQ(lines(), (std::vector<std::string>{"old/a/", "old/b/"}));
    EXPECT_STREQ(dest_name, "CPDIR.P0");
  }
}

// A directory is made at each separator after the first, from the path up to there. "R1/SUB/"
// skips R1 and tries R1/SUB, which fails for want of its parent; "R2/" has no second separator, so
// nothing is tried; in "/A1/B1" no separator follows B1, so it is not made.
TEST_F(DestPagesTest, MakePathCreatesEveryDirectoryAfterTheFirstSeparator) {
  struct path_case {
    const char* what;
    std::string path;
    std::vector<std::string> made;     // relative to dir
    std::vector<std::string> not_made;
    std::string out;
  } cases[] = {
      {"an absolute path", dir + "/PIC/CAT/", {"PIC", "PIC/CAT"}, {}, ""},
      {"without its final separator", dir + "/A1/B1", {"A1"}, {"A1/B1"}, ""},
      {"backslashes separate too", dir + "\\A2\\B2\\", {"A2", "A2/B2"}, {}, ""},
      {"a relative path: its first part is not created", "R1/SUB/", {}, {"R1"},
       "dir make error [R1/SUB]\n"},
      {"one separator creates nothing", "R2/", {}, {"R2"}, ""},
  };
  for (const path_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run([&] { make_path(c.path.c_str()); }), c.out);
    for (const std::string& d : c.made) EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + d)) << d;
    for (const std::string& d : c.not_made) EXPECT_FALSE(exists(d)) << d;
  }
}

// Silence here matters for every absolute path: its leading parts, down to the test directory
// itself, already exist and must not be reported as errors.
TEST_F(DestPagesTest, ExistingDirectoriesAreSilent) {
  make_dir("PIC/SUB");
  EXPECT_EQ(run([&] { make_path("PIC/SUB/"); }), "");
  EXPECT_EQ(run([&] { make_path((dir + "/PIC/SUB/").c_str()); }), "");
}

// The counterpart of the "R1/SUB/" case above: the first part is still not created, but as it
// exists, the second can be.
TEST_F(DestPagesTest, RelativePathUnderAnExistingDirectory) {
  make_dir("PIC");
  EXPECT_EQ(run([&] { make_path("PIC\\SUB\\"); }), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/PIC/SUB"));
}

TEST_F(DestPagesTest, TwoByteCharacterIsNeverSplitAtItsSecondByte) {
  // The second bytes of 表 and ソ are 5Ch, the value of "\".
  make_dir("X");
  // A scan byte by byte would cut 表ソ after each character. X is made beforehand because make_path
  // does not create a relative path's first part.
  EXPECT_EQ(run([&] { make_path(cp932("X\\表ソ\\下\\").c_str()); }), "");
  // names_in puts a space after each name, so this also shows that X holds a single entry.
  EXPECT_EQ(names_in(dir + "/X"), "表ソ ");
  EXPECT_EQ(names_in(dir + "/X/表ソ"), "下 ");
}

// The empty destination is still announced, as "make dir []", but creates nothing and gives no
// error.
TEST_F(DestPagesTest, MakePageDirsPrintsEveryLineBeforeItsDirectories) {
  load_known("CPDIR.P0", dir + "/out/a/\n\n" + dir + "/out/b/\n");
  EXPECT_EQ(run([&] { make_page_dirs(page); }),
            "make dir [" + dir + "/out/a/]\nmake dir []\nmake dir [" + dir + "/out/b/]\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/out/a"));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/out/b"));
}

// pos is the index of the P in the command, and the character after it ends the file name with its
// case kept: "pa" gives CPDIR.Pa. In "12P" nothing follows index 2, so the name is plain CPDIR.P.
TEST_F(DestPagesTest, SwitchPageLoadsThePageNamedAfterP) {
  struct switch_case {
    const char* command;
    int pos;
    const char* file;
  } cases[] = {
      {"P3", 0, "CPDIR.P3"},
      {"pa", 0, "CPDIR.Pa"},
      {"12P", 2, "CPDIR.P"},
  };
  for (const switch_case& c : cases) {
    SCOPED_TRACE(c.command);
    load_known("CPDIR.P0", "zero/\n");
    write_file(c.file, std::string(dir) + "/" + c.file + "-dir/x/\n");
    std::string out;
    // A successful switch also makes the new page's directories, with the same output as
    // make_page_dirs.
    EXPECT_EQ(run([&] { EXPECT_EQ(switch_page(c.command, c.pos, page), 0); }),
              "make dir [" + dir + "/" + c.file + "-dir/x/]\n");
    EXPECT_STREQ(dest_name, c.file);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + c.file + "-dir/x"));
  }
}

// The exact output also shows that no "make dir" line follows a failed load: the directories of
// the page that stays are not made again.
TEST_F(DestPagesTest, SwitchToAMissingPageKeepsTheCurrentOne) {
  load_known("CPDIR.P0", "zero/\n");
  EXPECT_EQ(run([&] { EXPECT_EQ(switch_page("P7", 0, page), 1); }), cp932("ファイルが読み込めません！ [File 02]\n"));
  EXPECT_STREQ(dest_name, "CPDIR.P0");
  EXPECT_EQ(lines(), std::vector<std::string>{"zero/"});
}

// E after the P, in either case, is taken by the editor, so a page called CPDIR.PE cannot be
// reached this way.
TEST_F(DestPagesTest, PEOpensTheEditorWhichSavesThePage) {
  for (const char* command : {"PE", "Pe", "pE", "pe"}) {
    SCOPED_TRACE(command);
    load_known("CPDIR.P1", "a/\nb/\n");
    keys("5");  // leave the editor at once
    run([&] { EXPECT_EQ(switch_page(command, 0, page), 0); });
    // The page was loaded from LF lines, so the CR LF ends show that leaving the editor rewrote
    // the file, even with nothing edited.
    EXPECT_EQ(read_file("CPDIR.P1"), "a/\r\nb/\r\n");
    EXPECT_FALSE(exists("CPDIR.PE"));
  }
}

// The file is written under the name in dest_name. Every line gets a CR LF, including a last one
// that was loaded without a line end, and a page of no lines becomes an empty file.
TEST_F(DestPagesTest, SavePageWritesDosLines) {
  load_known("CPDIR.P1", "a/\n\nb/");
  EXPECT_EQ(run([&] { save_page(page); }), "");
  EXPECT_EQ(read_file("CPDIR.P1"), "a/\r\n\r\nb/\r\n");
  load_known("CPDIR.P2", "");
  run([&] { save_page(page); });
  EXPECT_EQ(read_file("CPDIR.P2"), "");
  EXPECT_EQ(names_in(dir), "CPDIR.P1 CPDIR.P2 ");
}

// What save_page writes, load_page reads back as the same destinations,
// and a second save writes the same bytes: a visit to the editor changes
// nothing that was not edited.
TEST_F(DestPagesTest, SavedPageLoadsAgainAsTheSameDestinations) {
  // Exactly 80 characters with both separators: a 20-character dir takes 58 d's, 20 + 1 + 58 + 1.
  // The subtraction is unsigned, so dir may have at most 78 characters.
  const std::string line80 = dir + "/" + std::string(80 - dir.size() - 2, 'd') + "/";
  // Two empty destinations and no destinations have to stay distinct: the first saves as two bare
  // CR LF pairs, the second as no bytes.
  const std::vector<std::vector<std::string>> pages = {
      {"a/", "", "b/"},
      {line80},
      {line80, "b/"},
      {"a/", line80, "", line80},
      {"", ""},
      {cp932("表/ソ/"), cp932("写真/")},
      {},
  };
  for (const std::vector<std::string>& saved : pages) {
    SCOPED_TRACE(saved.empty() ? std::string("no lines") : saved[0]);
    // Loading an empty page sets the name save_page writes to and starts the count at zero for the
    // lines added next.
    load_known("CPDIR.P4", "");
    // The lines go straight into the page, past the loader, so the first save is tested on its
    // own; dest_count has to grow with them.
    for (const std::string& line : saved) std::snprintf(page[dest_count++], sizeof page[0], "%s", line.c_str());
    run([&] { save_page(page); });
    const std::string bytes = read_file("CPDIR.P4");
    // Reset so that the count checked below can come only from the reload.
    dest_count = 0;
    ASSERT_EQ(run([&] { EXPECT_EQ(load_page("CPDIR.P4", page), 0); }), "");
    EXPECT_EQ(lines(), saved);
    run([&] { save_page(page); });
    EXPECT_EQ(read_file("CPDIR.P4"), bytes);
  }
}

// With no page loaded, dest_name is empty and there is no file to save to, so the command is
// refused with 1 before the editor opens, and both name and count stay untouched.
TEST_F(DestPagesTest, EditorIsNotOpenedWithoutAPage) {
  // Graphic mode since the start: no page was ever loaded.
  keys("z");
  const std::string out = run([&] { EXPECT_EQ(switch_page("pe", 0, page), 1); });
  EXPECT_EQ(out, cp932("ページが読み込まれていません。Ｐ？でページを読み込んでから編集して下さい。\n"
                       "なにか押して下さい。\n"));
  EXPECT_EQ(names_in(dir), "");
  EXPECT_EQ(dest_count, 0);
  EXPECT_STREQ(dest_name, "");
  // The key was taken by the wait.
  keys("q");
  EXPECT_EQ(read_no_echo(), 'q');
}

TEST_F(DestPagesTest, SaveWithoutAPageEndsTheRun) {
  // save_page ends the process, so it runs in a child; its output is captured through dir, where
  // the parent reads it afterwards.
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        save_page(page);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(testing::read_exit_capture(dir).out, cp932("end ファイルが読み込めません！\n"));
  EXPECT_EQ(names_in(dir), "");
}

// The save puts its new contents in place by a rename. When that fails, the old file must still be
// whole and no half-finished file may stay beside it.
TEST_F(DestPagesTest, FailedSaveEndsTheRunAndKeepsTheOldFile) {
  load_known("CPDIR.P1", "old/\n");
  // Changes the page only in memory, so the file's contents tell whether the failed save touched
  // it.
  std::strcpy(page[0], "new/");
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        machine::inject_fault("rename", 1, EIO);
        save_page(page);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(testing::read_exit_capture(dir).out, cp932("end ファイルが読み込めません！\n"));
  EXPECT_EQ(read_file("CPDIR.P1"), "old/\n");
  EXPECT_EQ(names_in(dir), "CPDIR.P1 ");
}

}  // namespace
}  // namespace tov
