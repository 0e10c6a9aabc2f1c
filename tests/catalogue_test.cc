// The file catalogue: which entries of the current directory enter it, with
// which state, the 1200 limit, and the extension and viewer look-ups.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/viewer_table.h"
#include "driver/catalogue.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/exit_capture.h"
#include "tests/support/machine_fixture.h"

namespace tov {
namespace {

using testing::cp932;

// Builds the catalogue over real files in a temporary directory and compares the resulting (name,
// state) pairs, where the state is the index of the viewer record whose type matched the
// extension. A test creates its files, fills the viewer table and then builds: the builder reads
// table and viewer_count and leaves its result in catalogue and file_count, which entries() reads
// back. The two outcomes that end the program, nothing found and too many files, run as exit
// tests. The plain tests at the end call the extension and viewer look-ups directly, without
// files.
class CatalogueTest : public testing::MachineTest {
 protected:
  // Sets the viewer table to records with the given types.
  void set_types(const std::vector<std::string>& types) {
    // Clearing the whole table first means a second call with fewer types leaves no old records
    // behind.
    std::memset(table, 0, sizeof table);
    for (size_t k = 0; k < types.size(); ++k) {
      // A type longer than its field is cut to fit and still ends with a zero byte.
      std::snprintf(table[k].type, sizeof table[k].type, "%s", types[k].c_str());
      std::snprintf(table[k].D, sizeof table[k].D, "view%zu", k);
    }
    viewer_count = static_cast<int16_t>(types.size());
  }

  // Builds the catalogue of the temporary directory; returns the output.
  std::string build(const char* pattern = "*.*") {
    // An empty result means the builder printed nothing, which the tests use as the sign of a
    // build without a message.
    return run([&] { build_catalogue(pattern, table, viewer_count, catalogue.data()); });
  }

  // The catalogue as (name, state) pairs.
  std::vector<std::pair<std::string, int>> entries() const {
    std::vector<std::pair<std::string, int>> all;
    for (int16_t k = 0; k < file_count; ++k) all.emplace_back(catalogue[k].name, catalogue[k].state);
    return all;
  }

  // Makes count empty files named with a prefix, a number and an extension.
  void make_files(int count, const char* prefix, const char* extension) {
    for (int k = 0; k < count; ++k) {
      char name[16];
      // The zero padding makes name order equal number order, so with a one-letter prefix file
      // 1199 is also entry 1199.
      std::snprintf(name, sizeof name, "%s%04d.%s", prefix, k, extension);
      write_file(name, "");
    }
  }

  gload_entry table[viewer_table_records] = {};
  std::vector<file_entry> catalogue = std::vector<file_entry>(catalogue_bytes / sizeof(file_entry));
};

using entry_list = std::vector<std::pair<std::string, int>>;

TEST_F(CatalogueTest, KeepsFilesWithAViewerInSearchOrder) {
  for (const char* name : {"README", "X.JPG", "Y.GIF", "Z.TXT", "W.JPG"}) write_file(name, "");
  set_types({"gif", "jpg"});
  EXPECT_EQ(build(), "");
  // The files were created in another order; the search returns them by name. README has no
  // extension and Z.TXT no record, so both are left out.
  EXPECT_EQ(entries(), (entry_list{{"W.JPG", 1}, {"X.JPG", 1}, {"Y.GIF", 0}}));
}

TEST_F(CatalogueTest, SecondBytesOfTwoByteCharactersKeepTheirCase) {
  // ヂ is 83 61 and ア 83 41: the second byte of ヂ has the code of "a", and
  // is no letter. ASCII letters after a two-byte character still fold.
  for (const char* name : {"P.ア", "Q.ヂ", "R.アX", "S.ヂX"}) write_file(name, "");
  // Folding byte by byte would turn 83 61 into 83 41 and let P.ア match record 0. R.アX matches
  // record 1 because its X is a real letter and folds to x.
  set_types({cp932("ヂ"), cp932("アx")});
  EXPECT_EQ(build(), "");
  EXPECT_EQ(entries(), (entry_list{{cp932("Q.ヂ"), 0}, {cp932("R.アX"), 1}}));
}

TEST_F(CatalogueTest, DirectoriesWithAViewersExtensionEnter) {
  make_dir("ALBUM.JPG");
  write_file("B.JPG", "");
  set_types({"JPG"});
  build();
  EXPECT_EQ(entries(), (entry_list{{"ALBUM.JPG", 0}, {"B.JPG", 0}}));
}

TEST_F(CatalogueTest, EmptyTypeMatchesTheCurrentDirectoryEntry) {
  write_file("A.JPG", "");
  set_types({"JPG", ""});
  build();
  // The name "." has a dot with nothing after it, so its extension is empty and matches record 1.
  // The extension of ".." is "." and matches neither record.
  EXPECT_EQ(entries(), (entry_list{{".", 1}, {"A.JPG", 0}}));
}

TEST_F(CatalogueTest, FilesWithoutAViewerLeaveTheCatalogueEmpty) {
  write_file("A.TXT", "");
  write_file("README", "");
  set_types({"JPG"});
  EXPECT_EQ(build(), "");
  // An empty catalogue is no error as long as the search itself found entries; compare
  // NothingFoundEndsTheRun.
  EXPECT_EQ(file_count, 0);
}

TEST_F(CatalogueTest, PatternGoesToTheSearch) {
  for (const char* name : {"A.JPG", "AB.JPG", "B.JPG"}) write_file(name, "");
  set_types({"JPG"});
  build("A*.JPG");
  EXPECT_EQ(entries(), (entry_list{{"A.JPG", 0}, {"AB.JPG", 0}}));
}

TEST_F(CatalogueTest, FirstEntryWithoutAViewerStartsTheCatalogueWithTheNext) {
  // The pattern excludes "." and "..", so the first entry found is A1.TXT.
  for (const char* name : {"A1.TXT", "A2.JPG"}) write_file(name, "");
  set_types({"JPG"});
  build("A*.*");
  EXPECT_EQ(entries(), (entry_list{{"A2.JPG", 0}}));
}

TEST_F(CatalogueTest, FirstEntryWithAViewerIsEntryZero) {
  for (const char* name : {"A1.JPG", "A2.TXT", "A3.JPG"}) write_file(name, "");
  set_types({"JPG"});
  build("A*.*");
  // The skipped A2.TXT leaves no gap: A3.JPG directly follows entry 0.
  EXPECT_EQ(entries(), (entry_list{{"A1.JPG", 0}, {"A3.JPG", 0}}));
}

TEST_F(CatalogueTest, NothingFoundEndsTheRun) {
  write_file("A.JPG", "");
  set_types({"JPG"});
  // The statement runs in a child process, so its output comes back through dir: the capture has
  // to start before the build, and is read here only after the child has ended.
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        build_catalogue("*.XYZ", table, viewer_count, catalogue.data());
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(testing::read_exit_capture(dir).out, cp932("ファイルが見つかりません\n"));
}

TEST_F(CatalogueTest, TwelveHundredFilesLoadAndOthersDoNotCount) {
  make_files(1200, "F", "JPG");
  // With these there are 1230 files in the directory, more than the limit, but only entries with a
  // viewer count towards it.
  make_files(30, "T", "TXT");
  set_types({"JPG"});
  EXPECT_EQ(build(), "");
  ASSERT_EQ(file_count, 1200);
  EXPECT_STREQ(catalogue[1199].name, "F1199.JPG");
}

TEST_F(CatalogueTest, TwelveHundredAndFirstFileEndsTheRun) {
  make_files(1201, "F", "JPG");
  set_types({"JPG"});
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        build_catalogue("*.*", table, viewer_count, catalogue.data());
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(testing::read_exit_capture(dir).out, cp932("ファイルが多すぎます [MAX 1200]\n"));
}

TEST(CatalogueViewerIndexTest, ExtensionAfterTheFirstDot) {
  struct extension_case {
    const char* name;
    bool has;
    const char* extension;
  } cases[] = {
      {"X.JPG", true, "JPG"}, {"README", false, ""}, {"A.B.C", true, "B.C"},
      {"A.", true, ""},       {".", true, ""},       {"..", true, "."},
  };
  for (const extension_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The filler shows that an empty extension is really written: for "A." the buffer must become
    // "" and not stay "junk".
    char out[14] = "junk";
    EXPECT_EQ(extension_of(c.name, out), c.has);
    if (c.has) {
      EXPECT_STREQ(out, c.extension);
    }
  }
}

TEST(CatalogueViewerIndexTest, FirstRecordOfTheExtensionRegardlessOfLetterCase) {
  gload_entry table[4] = {};
  std::strcpy(table[0].type, "gif");
  std::strcpy(table[1].type, "jpg");
  std::strcpy(table[2].type, "JPG");
  std::strcpy(table[3].type, "");
  struct index_case {
    const char* name;
    int16_t count;
    int16_t index;
  } cases[] = {
      {"X.JPG", 4, 1}, {"x.Jpg", 4, 1}, {"A.GIF", 4, 0}, {"README", 4, 99},
      {"A.", 4, 3},    {"A.", 3, 99},   {"X.JPG", 1, 99}, {"A.PNG", 4, 99},
  };
  // X.JPG finds record 1 and not the equal record 2, because the first match wins. The result 99
  // means no match, and records at or past count are not looked at: "A." matches the empty type in
  // record 3 among 4 records, but gives 99 among 3.
  for (const index_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " among " + std::to_string(c.count));
    EXPECT_EQ(viewer_index(table, c.name, c.count), c.index);
  }
}

}  // namespace
}  // namespace tov
