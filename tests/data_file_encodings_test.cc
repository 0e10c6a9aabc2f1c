// The data files in Shift-JIS or UTF-8, told by their bytes: what the
// readers see (CP932 inside), what the rewrites write back (byte for byte in
// the encoding read), and the lines refused with the file and the line (a
// control byte, a character Shift-JIS cannot hold). Also the text stream
// itself where the telling reads ahead, and the README's page written with
// printf in a UTF-8 shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/dest_pages.h"
#include "datafiles/settings_file.h"
#include "datafiles/viewer_table.h"
#include "handling/page_switch.h"
#include "platform/dos_files.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/escaped.h"
#include "tests/support/exit_capture.h"
#include "tests/support/page_fixture.h"

namespace tov {
namespace {

using testing::cp932;
using testing::escaped;

const std::string bom = "\xEF\xBB\xBF";

class DataFileEncodingsTest : public testing::PageTest {
 protected:
  // Loads CPDIR.P3 from bytes; what loading printed.
  std::string load_page_of(const std::string& bytes, int16_t* result) {
    write_file("CPDIR.P3", bytes);
    return run([&] { *result = load_page("CPDIR.P3", page); });
  }

  // The whole text a DOS text stream delivers for a file's bytes.
  std::string read_text(const std::string& bytes, bool* error = nullptr) {
    write_file("T.TXT", bytes);
    std::FILE* f = open_file("T.TXT", "r");
    EXPECT_NE(f, nullptr);
    if (!f) return "<cannot open>";
    std::string text;
    char buffer[700];  // a size that cuts characters at the buffer's ends
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    if (error) *error = std::ferror(f) != 0;
    std::fclose(f);
    return text;
  }
};

// A page is read in the encoding its bytes tell and saved in that encoding:
// a visit to the page editor gives back the same bytes. The readers see the
// same CP932 lines whichever the file's encoding.
TEST_F(DataFileEncodingsTest, PagesAreReadInTheirEncodingAndSavedBackByteForByte) {
  struct page_case {
    const char* what;
    std::string file;                // the page's bytes
    std::vector<std::string> lines;  // as UTF-8; the page holds them in CP932
  } cases[] = {
      {"UTF-8", "/home/u/sorted/写真/\r\nB/表/ソ/\r\n", {"/home/u/sorted/写真/", "B/表/ソ/"}},
      {"Shift-JIS", cp932("/home/u/sorted/写真/\r\nB/表/ソ/\r\n"), {"/home/u/sorted/写真/", "B/表/ソ/"}},
      {"UTF-8 with its byte order mark", bom + "写真/\r\n\r\n動画/\r\n", {"写真/", "", "動画/"}},
      {"UTF-8 half-width katakana", "ｶﾒﾗ/\r\n", {"ｶﾒﾗ/"}},
      {"Shift-JIS half-width katakana (no UTF-8)", cp932("ｶﾒﾗ/\r\n"), {"ｶﾒﾗ/"}},
      {"ASCII", "a/\r\nb/\r\n", {"a/", "b/"}},
      {"Shift-JIS whose first bytes read as UTF-8", cp932("ﾃｽﾄ/\r\n"), {"ﾃｽﾄ/"}},
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t result = -1;
    EXPECT_EQ(load_page_of(c.file, &result), "");
    ASSERT_EQ(result, 0);
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(cp932(line));
    EXPECT_EQ(lines(), expected);
    keys("5");  // the editor, left at once: the page is saved
    run([&] { switch_page("PE", 0, page); });
    EXPECT_EQ(escaped(read_file("CPDIR.P3")), escaped(c.file));
    EXPECT_EQ(names_in(dir), "CPDIR.P3 ");
  }
}

// What the page editor adds to a UTF-8 page is written in UTF-8, and the
// DOS line ends as designed; a Shift-JIS page stays Shift-JIS.
TEST_F(DataFileEncodingsTest, LinesAddedInTheEditorAreWrittenInThePagesEncoding) {
  int16_t result = -1;
  load_page_of("写真/\n", &result);
  ASSERT_EQ(result, 0);
  keys("1動画/\r5");
  run([&] { switch_page("PE", 0, page); });
  EXPECT_EQ(read_file("CPDIR.P3"), "写真/\r\n動画/\r\n");

  load_page_of(cp932("写真/\r\n"), &result);
  ASSERT_EQ(result, 0);
  keys("1動画/\r5");
  run([&] { switch_page("PE", 0, page); });
  EXPECT_EQ(read_file("CPDIR.P3"), cp932("写真/\r\n動画/\r\n"));

  // An ASCII page is Shift-JIS by its bytes (it is both), as designed.
  load_page_of("a/\r\n", &result);
  ASSERT_EQ(result, 0);
  keys("1動画/\r5");
  run([&] { switch_page("PE", 0, page); });
  EXPECT_EQ(read_file("CPDIR.P3"), cp932("a/\r\n動画/\r\n"));
}

// A page with a control byte, or (UTF-8) a character Shift-JIS cannot hold
// or would give back as another, is refused: the message names the file
// and the line, the current page stays, and the file is not touched.
TEST_F(DataFileEncodingsTest, RefusedPagesNameTheFileAndTheLine) {
  const std::string control = "制御文字があります。 CPDIR.P3 ";
  const std::string unheld = "Shift-JIS にない文字があります。 CPDIR.P3 ";
  struct refusal {
    const char* what;
    std::string file;
    std::string message;  // as UTF-8
  } cases[] = {
      {"ESC", "a/\r\nb/\r\nc\x1b[31m/\r\n", control + "3 行目\n"},
      {"tab", "a/\r\n\tb/\r\n", control + "2 行目\n"},
      {"a CR alone", "a/\rb/\r\n", control + "1 行目\n"},
      {"NUL (a UTF-16 file)", std::string("a\0/\0\r\0\n\0", 8), control + "1 行目\n"},
      {"DEL in a Shift-JIS page", cp932("写真/\r\nx\x7f/\r\n"), control + "2 行目\n"},
      {"a control byte after 80 characters' worth of lines", std::string(79, 'a') + "/\r\n\x01/\r\n",
       control + "2 行目\n"},
      {"an emoji", "a/\r\nb/\r\n😀/\r\n", unheld + "3 行目\n"},
      {"é", "写真/\r\nété/\r\n", unheld + "2 行目\n"},
      {"U+00A5, which would come back as a separator", "a¥b/\r\n", unheld + "1 行目\n"},
      {"U+301C, which would come back as U+FF5E", "写真/\r\n〜/\r\n", unheld + "2 行目\n"},
      {"U+FEFF inside a line", "a/\r\nb\xEF\xBB\xBF/\r\n", unheld + "2 行目\n"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    load_known("CPDIR.P1", "one/\r\n");
    int16_t result = -1;
    EXPECT_EQ(escaped(load_page_of(c.file, &result)), escaped(cp932(c.message)));
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(dest_name, "CPDIR.P1");
    EXPECT_EQ(lines(), std::vector<std::string>{"one/"});
    EXPECT_EQ(escaped(read_file("CPDIR.P3")), escaped(c.file));
  }
}

// The viewer table in UTF-8: its records in CP932. A line with a control
// byte is refused as an over-long one is (the others load; a tab is a
// blank there); a character Shift-JIS cannot hold makes the table unreadable,
// which ends the run as designed, its line named first.
TEST_F(DataFileEncodingsTest, ViewerTableInUtf8AndItsRefusals) {
  gload_entry table[viewer_table_records] = {};
  write_file("gload.dat", "JPG;/opt/ビューア/view;-x\r\nPIC;\tv\x1b[2J\r\nPNG; \tv\r\n");
  int16_t refused = -1;
  EXPECT_EQ(escaped(run([&] { refused = load_viewer_table(base_dir, table); })),
            escaped(cp932("制御文字があります。 gload.dat 2 行目\n")));
  EXPECT_EQ(refused, 1);
  ASSERT_EQ(viewer_count, 2);
  EXPECT_EQ(escaped(table[0].D), escaped(cp932("/opt/ビューア/view")));
  EXPECT_STREQ(table[0].O1, "-x");
  EXPECT_STREQ(table[1].type, "PNG");
  EXPECT_STREQ(table[1].D, "v");

  write_file("gload.dat", "PIC;v\r\nJPG;/opt/😀/view\r\n");
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        load_viewer_table(base_dir, table);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(escaped(testing::read_exit_capture(dir).out),
            escaped(cp932("Shift-JIS にない文字があります。 gload.dat 2 行目\nファイルが読み込めません！ [File 01]\n")));
}

// The settings file: a byte order mark (as some editors write UTF-8) is
// read past and written back; a character Shift-JIS cannot hold is the
// designed unreadable file, named with its line; a NUL still ends the
// digits as designed, with no message.
TEST_F(DataFileEncodingsTest, SettingsFileInUtf8) {
  write_file("TOV_CNF.dat", bom + "0101");
  EXPECT_EQ(run([] { load_settings(base_dir); }), "");
  EXPECT_EQ(delete_after_copy, 1);
  EXPECT_EQ(select_mode, 1);
  stop_check = 1;
  run([] { save_settings(base_dir); });
  EXPECT_EQ(escaped(read_file("TOV_CNF.dat")), escaped(bom + "1101"));

  write_file("TOV_CNF.dat", "01😀1");
  stop_check = delete_after_copy = graphic_mode = select_mode = 5;
  EXPECT_EQ(escaped(run([] { load_settings(base_dir); })),
            escaped(cp932("Shift-JIS にない文字があります。 TOV_CNF.dat 1 行目\nファイルが読み込めません！ [tov_cnf.dat]\n")));
  EXPECT_EQ(stop_check + delete_after_copy + graphic_mode + select_mode, 0);

  write_file("TOV_CNF.dat", std::string("1\0" "11", 4));
  EXPECT_EQ(run([] { load_settings(base_dir); }), "");
  EXPECT_EQ(stop_check, 1);
  EXPECT_EQ(delete_after_copy + graphic_mode + select_mode, 0);
}

// The text stream tells the encoding from all the data, read ahead from the
// first byte beyond ASCII and sought back: characters cut by the stream's
// buffers, a Shift-JIS byte far after UTF-8-looking text, the data's end
// at Ctrl-Z, and a refusal's line far into the file.
TEST_F(DataFileEncodingsTest, TheStreamTellsTheEncodingFromAllTheData) {
  const std::string ascii(5000, 'a');
  const std::string lines_of_ascii = [] {
    std::string text;
    for (int k = 0; k < 300; ++k) text += "line\n";
    return text;
  }();
  struct stream_case {
    const char* what;
    std::string file;
    std::string text;  // what the stream delivers
    bool error;
  } cases[] = {
      {"UTF-8 beyond the first buffer", ascii + "写真" + ascii + "表\r\n", ascii + cp932("写真") + ascii + cp932("表\n"),
       false},
      {"a character across the buffer's end", std::string(4095, 'b') + "写" + ascii,
       std::string(4095, 'b') + cp932("写") + ascii, false},
      {"Shift-JIS far after UTF-8-looking text", "写真" + ascii + ascii + cp932("表"), "写真" + ascii + ascii + cp932("表"),
       false},
      {"a UTF-8 character cut at the end", "写真\xE5\x86", "写真\xE5\x86", false},
      {"Ctrl-Z ends the data that tells", "写真\x1a\xff\xfe", cp932("写真"), false},
      {"a refusal far into the file", lines_of_ascii + "写真\n😀\n", lines_of_ascii + cp932("写真\n"), true},
  };
  for (const stream_case& c : cases) {
    SCOPED_TRACE(c.what);
    bool error = false;
    EXPECT_EQ(escaped(read_text(c.file, &error)), escaped(c.text));
    EXPECT_EQ(error, c.error);
  }
  write_file("T.TXT", lines_of_ascii + "写真\n😀\n");
  std::FILE* f = open_file("T.TXT", "r");
  ASSERT_NE(f, nullptr);
  char buffer[8192];
  while (std::fread(buffer, 1, sizeof buffer, f) > 0) {
  }
  EXPECT_EQ(refused_line(f), 302);
  std::fclose(f);
}

// A two-byte character written a byte at a time reaches a UTF-8 file whole;
// a lead byte left without its second byte fails the rewrite, and the old
// file stays.
TEST_F(DataFileEncodingsTest, AUtf8RewriteTakesCharactersCutBetweenWrites) {
  EXPECT_EQ(read_text("写真\n"), cp932("写真\n"));
  std::FILE* f = open_rewrite("T.TXT");
  ASSERT_NE(f, nullptr);
  std::setvbuf(f, nullptr, _IONBF, 0);
  for (char c : cp932("動画\n")) std::fputc(c, f);
  EXPECT_EQ(finish_rewrite(f), 0);
  EXPECT_EQ(read_file("T.TXT"), "動画\r\n");

  EXPECT_EQ(read_text("写真\n"), cp932("写真\n"));
  f = open_rewrite("T.TXT");
  ASSERT_NE(f, nullptr);
  std::fputs("a\n\x93", f);  // 動's first byte alone
  EXPECT_EQ(finish_rewrite(f), 1);
  EXPECT_EQ(read_file("T.TXT"), "写真\n");
  EXPECT_EQ(names_in(dir), "T.TXT ");
}

}  // namespace
}  // namespace tov
