// The viewer table read from "gload.dat": fields, blanks, messages, pieces
// of 80 characters, the 20-record limit, and over-long fields refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "datafiles/viewer_table.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/data_dir_fixture.h"
#include "tests/support/exit_capture.h"

namespace tov {
namespace {

using testing::cp932;

// One record as expected: type, D, O1, O2.
struct record {
  std::string type, D, O1, O2;
};

// The table and the refused count live for a whole test, so the cases of one loop load over each
// other's results. The expected records are compared only up to viewer_count, and what lies beyond
// it may be left from an earlier case.
class ViewerTableTest : public testing::DataDirTest {
 protected:
  // Loads the table from a gload.dat with the given bytes; returns the output.
  std::string load(const std::string& file_bytes) {
    write_file("gload.dat", file_bytes);
    // The lambda stores the loader's return value because run already returns the printed text.
    return run([&] { refused = load_viewer_table(base_dir, table); });
  }

  // Compares the loaded records with the expected ones.
  void expect_records(const std::vector<record>& expected) {
    // A failed ASSERT leaves only this helper, not the calling test. It keeps the loop from
    // comparing entries the load did not fill.
    ASSERT_EQ(viewer_count, static_cast<int16_t>(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE("record " + std::to_string(k));
      // The std::string on the right makes this compare characters, not addresses.
      EXPECT_EQ(table[k].type, expected[k].type);
      EXPECT_EQ(table[k].D, expected[k].D);
      EXPECT_EQ(table[k].O1, expected[k].O1);
      EXPECT_EQ(table[k].O2, expected[k].O2);
    }
  }

  // Zeroed once per test, not per load. The second case of LinesBecomeRecords therefore needs the
  // loader to empty O1 and O2, which held -x and -y before.
  gload_entry table[viewer_table_records] = {};
  int16_t refused = -1;  // what the last load returned
};

// The lines of a text.
int16_t lines_in(const std::string& text) {
  // Fits output made only of refusal messages, one line each. The "type error" and "dir error"
  // lines would be counted as well, though their records are kept.
  return static_cast<int16_t>(std::count(text.begin(), text.end(), '\n'));
}

struct load_case {
  const char* what;
  std::string file;
  std::vector<record> records;
  std::string out;  // what loading prints
};

TEST_F(ViewerTableTest, LinesBecomeRecords) {
  // With "JPG;" in front this makes 4 + 76 = 80 characters, exactly one piece. The line end is
  // then read as a piece of its own and becomes a blank record with both messages; without a line
  // end nothing is left over.
  const std::string d76(76, 'v');
  // In the Ctrl-Z case the escape \x1a ends before G only because G is no hex digit; a letter from
  // A to F there would become part of it.
  const std::vector<load_case> cases = {
      {"four fields", "JPG;A:\\BIN\\VIEW.EXE;-x;-y\n", {{"JPG", "A:\\BIN\\VIEW.EXE", "-x", "-y"}}, ""},
      {"blanks inside and around fields vanish", "j p g ; A:\\X.EXE \n", {{"jpg", "A:\\X.EXE", "", ""}}, ""},
      {"tabs vanish too", "\tGIF\t;\tg v\n", {{"GIF", "gv", "", ""}}, ""},
      {"only a type", "JPG\n", {{"JPG", "", "", ""}}, "dir error \n"},
      {"a blank line", "\n", {{"", "", "", ""}}, "type error \ndir error \n"},
      {"an empty type", ";V.EXE\n", {{"", "V.EXE", "", ""}}, "type error \n"},
      {"empty first option", "PIC;V.EXE;;-y\n", {{"PIC", "V.EXE", "", "-y"}}, ""},
      {"the fifth field is ignored", "PIC;V.EXE;-a;-b;-c\n", {{"PIC", "V.EXE", "-a", "-b"}}, ""},
      {"CR LF line ends", "JPG;A;-x\r\nGIF;B\r\n", {{"JPG", "A", "-x", ""}, {"GIF", "B", "", ""}}, ""},
      {"a last line without a line end", "JPG;A\nGIF;B", {{"JPG", "A", "", ""}, {"GIF", "B", "", ""}}, ""},
      {"Ctrl-Z ends the data", "JPG;A\n\x1aGIF;B\n", {{"JPG", "A", "", ""}}, ""},
      {"the same type twice", "JPG;A\nJPG;B\n", {{"JPG", "A", "", ""}, {"JPG", "B", "", ""}}, ""},
      {"an empty file", "", {}, ""},
      {"an 80-character line gives an extra empty record", "JPG;" + d76 + "\nGIF;G\n",
       {{"JPG", d76, "", ""}, {"", "", "", ""}, {"GIF", "G", "", ""}}, "type error \ndir error \n"},
      {"an 80-character last line without a line end", "JPG;" + d76, {{"JPG", d76, "", ""}}, ""},
      {"options of 9 characters", "JPG;V;-abcdefgh;123456789\n", {{"JPG", "V", "-abcdefgh", "123456789"}}, ""},
      {"two-byte characters pass through", cp932("JPG;表示.EXE;ソ\n"),
       {{"JPG", cp932("表示.EXE"), cp932("ソ"), ""}}, ""},
  };
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.what);
    // An impossible count, so the empty file passes only if the loader itself sets 0.
    viewer_count = -1;
    EXPECT_EQ(load(c.file), c.out);
    expect_records(c.records);
    // A record with an empty type or D prints a message but is still stored, so it does not count
    // as refused.
    EXPECT_EQ(refused, 0);
  }
}

TEST_F(ViewerTableTest, OverLongFieldRefusesItsLineWithAMessage) {
  const std::string long_D(90, 'x');
  const std::vector<load_case> cases = {
      {"type of 4 characters", "JPEG;V.EXE\nGIF;G\n", {{"GIF", "G", "", ""}},
       cp932("項目が長すぎます。< 拡張子 3 文字, オプション 9 文字まで > gload.dat 1 行目 [JPEG;V.EXE]\n")},
      {"first option of 10 characters", "GIF;G\nJPG;V;-abcdefghi\n", {{"GIF", "G", "", ""}},
       cp932("項目が長すぎます。< 拡張子 3 文字, オプション 9 文字まで > gload.dat 2 行目 [JPG;V;-abcdefghi]\n")},
      {"second option of 10 characters", "JPG;V;-a;0123456789\r\n", {},
       cp932("項目が長すぎます。< 拡張子 3 文字, オプション 9 文字まで > gload.dat 1 行目 [JPG;V;-a;0123456789]\n")},
      {"a line past 80 characters is not cut into two records", "JPG;" + long_D + "\nGIF;G\n",
       {{"GIF", "G", "", ""}},
       cp932("行が長すぎます。< MAX 80 > gload.dat 1 行目 [JPG;" + std::string(76, 'x') + "]\n")},
      {"line numbers go on after a long line", "JPG;" + long_D + "\nPNGX;P\n", {},
       cp932("行が長すぎます。< MAX 80 > gload.dat 1 行目 [JPG;" + std::string(76, 'x') + "]\n"
             "項目が長すぎます。< 拡張子 3 文字, オプション 9 文字まで > gload.dat 2 行目 [PNGX;P]\n")},
  };
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(load(c.file), c.out);
    expect_records(c.records);
    EXPECT_EQ(refused, lines_in(c.out));  // every line refused is counted
  }
}

TEST_F(ViewerTableTest, TwentyLinesLoad) {
  std::string file;
  for (int k = 0; k < 20; ++k) file += "T" + std::to_string(k) + ";V" + std::to_string(k) + "\n";
  EXPECT_EQ(load(file), "");
  ASSERT_EQ(viewer_count, 20);
  EXPECT_STREQ(table[19].type, "T19");
  EXPECT_STREQ(table[19].D, "V19");
}

TEST_F(ViewerTableTest, TwentyFirstLineEndsTheRun) {
  // The blank line shows that an empty record takes a place in the table too.
  for (const char* last : {"X;Y\n", "\n"}) {
    SCOPED_TRACE(last);
    std::string file;
    for (int k = 0; k < 20; ++k) file += "T;V\n";
    write_file("gload.dat", file + last);
    // The load runs in a child process, so its output is captured under dir and read back here by
    // the parent. The empty pattern accepts any stderr text.
    EXPECT_EXIT(
        {
          testing::capture_until_exit(dir);
          load_viewer_table(base_dir, table);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(testing::read_exit_capture(dir).out, cp932("データが多すぎます。< MAX 20 > gload.dat\n"));
  }
}

TEST_F(ViewerTableTest, MissingFileEndsTheRun) {
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        load_viewer_table(base_dir, table);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(testing::read_exit_capture(dir).out, cp932("ファイルが読み込めません！ [File 01]\n"));
}

TEST(ViewerTableNextFieldTest, StopsAtLineEndAndPassesSemicolon) {
  // The semicolon is passed but the line end is not: "ab;cd" from 0 gives 3, "ab\ncd" gives 2.
  // Calling again at 2 yields an empty field and stays at 2, so reading past the last field is
  // harmless.
  struct field_case {
    const char* line;
    int pos;
    const char* field;
    int next;
  } cases[] = {
      {"ab;cd", 0, "ab", 3},
      {"ab;cd", 3, "cd", 5},
      {"a b\t;", 0, "ab", 5},
      {"ab\ncd", 0, "ab", 2},
      {"ab\ncd", 2, "", 2},
      {";", 0, "", 1},
      {"", 0, "", 0},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " from " + std::to_string(c.pos));
    char out[82];
    EXPECT_EQ(next_field(c.line, c.pos, out), c.next);
    EXPECT_STREQ(out, c.field);
  }
}

TEST(ViewerTableNextFieldTest, LongFieldStaysInsideItsBuffer) {
  const std::string line(200, 'z');
  char out[82];
  // The position moves past all 200 characters although only 81 and the terminator fit in out.
  EXPECT_EQ(next_field(line.c_str(), 0, out), 200);
  EXPECT_EQ(std::string(out), std::string(81, 'z'));
  gload_entry entry = {};
  // The over-long D is refused with 1 and left empty, not cut to fit.
  EXPECT_EQ(parse_viewer_line(("J;" + line).c_str(), &entry), 1);
  EXPECT_STREQ(entry.D, "");
}

}  // namespace
}  // namespace tov
