// The destination page editor: each menu item, the number and directory
// name questions, and the page file written when the editor is left.
#include "screens/page_editor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "platform/graphics.h"
#include "screens/title_bar.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

// Feeds page_editor a queued string of keys and checks what comes out: the printed text, the lines
// left in page and the bytes of CPDIR.P0. A test fills page and dest_count with set_page, builds
// any list it expects while the old lines are still there, then calls edit. The editor works on
// the shared dest_count, dest_name and base_dir, so SetUp points them at the fixture's directory
// before each test. Keys given to edit end with the 5 that leaves the menu, because the page file
// is checked as it stands after that.
const std::string menu_prompt =
    "\x1b[10;1H\x1b[2K" + cp932("番号を指定して下さい。") + "\x1b[>5l\x1b[>5h\n";
// A refused name costs one key more than an accepted one, since this message waits for a key
// before the menu returns.
const std::string refused =
    cp932("ディレクトリーの指定に誤りが有ります。\nなにか押して下さい。\n");

class PageEditorTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::snprintf(base_dir, sizeof base_dir, "%s/", dir.c_str());
    std::strcpy(dest_name, "CPDIR.P0");
    setup_video();  // the text clears act only in the system's video mode
    std::memset(page, 0, sizeof page);
  }

  // Puts lines into the page.
  void set_page(const std::vector<std::string>& lines) {
    // Only the count and the given rows change, so rows past the count keep older text. Callers
    // give at most dest_page_lines lines, each short enough for a dest_line with its terminating
    // zero.
    dest_count = static_cast<int16_t>(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) std::strcpy(page[k], lines[k].c_str());
  }

  // The page's lines as they are now.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int k = 0; k < dest_count; ++k) out.push_back(page[k]);
    return out;
  }

  // Runs the editor with the keys and returns what it printed.
  std::string edit(const std::string& typed) {
    // The keys are queued before the run starts, since the editor reads them while run is
    // capturing. The -1 makes sure that the 0 checked below came from page_editor.
    keys(typed);
    int result = -1;
    std::string printed = run([&] { result = page_editor(page); });
    EXPECT_EQ(result, 0);
    return printed;
  }

  // The page file as the editor wrote it.
  std::string page_file() const { return read_file("CPDIR.P0"); }

  // The menu screen: the bar of kind 4 and the five items.
  std::string menu() {
    // The bar comes from title_bar itself, so these tests check that the editor shows it, not how
    // it is drawn.
    const std::string bar = run([] { title_bar(4); });
    return bar + cp932(
                     "\t\t［１］　：　コピー先ディレクトリーの追加\n"
                     "\t\t［２］　：　コピー先ディレクトリーの削除\n"
                     "\t\t［３］　：　コピー先ディレクトリーの変更\n"
                     "\t\t［４］　：　コピー先ディレクトリーの入れ替え\n"
                     "\n\t\t［５］　：　終了\n\n");
  }

  // The line list: header on line 2, then each line with its number.
  std::string line_list() {
    // Reads page and dest_count at the time of the call, so it must run before edit to give the
    // list shown ahead of a change. Row 0 holding a/ gives "  [  0 ] : [ a/ ]".
    std::string out = "\x1b[2;1H\x1b[0J" + run([] { title_bar(3); });
    char text[120];
    for (int k = 0; k < dest_count; ++k) {
      std::snprintf(text, sizeof text, "  [ %2d ] : [ %s ]\n", k, page[k]);
      out += text;
    }
    return out;
  }

  // The search resumes one byte after each hit, so overlapping hits would count too.
  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }

  dest_line page[dest_page_lines];
};

TEST_F(PageEditorTest, EndingAtOnceRewritesThePageFile) {
  set_page({"a\\", "b/c/", ""});
  write_file("CPDIR.P0", "old\r\n");
  const std::string expected = menu() + menu_prompt;
  EXPECT_EQ(edit("5"), expected);
  EXPECT_EQ(page_file(), "a\\\r\nb/c/\r\n\r\n");
}

TEST_F(PageEditorTest, OtherKeysRedrawOnlyThePrompt) {
  set_page({"a/"});
  std::string expected = menu();
  // One prompt comes from entering the menu and one after each of 0, 6, x and RETURN, which makes
  // five. The final 5 leaves without another.
  for (int k = 0; k < 5; ++k) expected += menu_prompt;
  EXPECT_EQ(edit("06x\r5"), expected);
}

TEST_F(PageEditorTest, AddAppendsTheLineAndMakesItsDirectories) {
  make_dir("pic");
  set_page({"a/"});
  const std::string list = line_list();
  const std::string printed = edit("1pic/cat/\r5");
  EXPECT_EQ(lines(), (std::vector<std::string>{"a/", "pic/cat/"}));
  EXPECT_TRUE(exists("pic/cat"));
  EXPECT_EQ(page_file(), "a/\r\npic/cat/\r\n");
  // The name field is 76 blanks between brackets, drawn below the list as it was before the new
  // line.
  const std::string asked = list + cp932("新しく登録するディレクトリー名を指定して下さい\n") +
                            "\x1b[>5l\n\x1b[>5l[" + std::string(76, ' ') + "]";
  EXPECT_NE(printed.find(asked), std::string::npos);
  EXPECT_NE(printed.find("pic/cat/\x1b[>5h\n\x1b[>5h\n"), std::string::npos);
}

TEST_F(PageEditorTest, AddedNameLosesEveryBlank) {
  struct case_row {
    const char* typed;   // as the terminal sends it (UTF-8)
    const char* stored;  // the line as UTF-8; the page holds it in CP932
  };
  const case_row cases[] = {
      {"  x/y/  ", "x/y/"},
      {"a b/", "ab/"},
      {"a\tb\\", "ab\\"},
      {"dir\\sub\\", "dir\\sub\\"},
      {"饅 /", "饅/"},  // E9h 5Ch: its second byte looks like "\\"
      {"漓/饅/", "漓/饅/"},
  };
  // Starting from an empty page makes the added name the only line, so page and file can be
  // compared whole.
  for (const case_row& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    set_page({});
    edit(std::string("1") + c.typed + "\r5");
    EXPECT_EQ(lines(), std::vector<std::string>{cp932(c.stored)});
    EXPECT_EQ(page_file(), cp932(c.stored) + "\r\n");
  }
}

TEST_F(PageEditorTest, RefusedNamesLeaveThePageAsItWas) {
  // "饅" is E9h 5Ch: its second byte is not a separator.
  const char* answers[] = {"", "    ", "\t ", "abc", "pic/cat", "\x1bOP", "ab\x1bOP", "pic/饅", "饅"};
  // An existing directory does not help: abc is still refused because the name lacks a separator
  // at its end.
  make_dir("abc");
  for (const char* answer : answers) {
    SCOPED_TRACE(std::string("answer \"") + answer + "\"");
    set_page({"a/"});
    // The k answers the pause after the refusal. Without it the pause would take the 5 and no key
    // would be left to end the editor.
    const std::string printed = edit(std::string("1") + answer + "\rk5");
    EXPECT_EQ(lines(), std::vector<std::string>{"a/"});
    EXPECT_EQ(count(printed, refused), 1u);
    EXPECT_EQ(page_file(), "a/\r\n");
  }
}

TEST_F(PageEditorTest, FullPageAddsNothingAndAsksNothing) {
  std::vector<std::string> full;
  std::string file;
  // Twenty lines, d0/ to d19/, fill the page. If 1 still asked for a name, the 5 after it would be
  // typed into that field.
  for (int k = 0; k < 20; ++k) {
    full.push_back("d" + std::to_string(k) + "/");
    file += full.back() + "\r\n";
  }
  set_page(full);
  const std::string m = menu();
  EXPECT_EQ(edit("15"), m + menu_prompt + m + menu_prompt);
  EXPECT_EQ(lines(), full);
  EXPECT_EQ(page_file(), file);
}

TEST_F(PageEditorTest, EmptyPageRemovesChangesAndExchangesNothing) {
  set_page({});
  const std::string m = menu();
  std::string expected;
  // The first menu plus a fresh one after each of 2, 3 and 4 makes four.
  for (int k = 0; k < 4; ++k) expected += m + menu_prompt;
  EXPECT_EQ(edit("2345"), expected);
  EXPECT_EQ(dest_count, 0);
  EXPECT_TRUE(exists("CPDIR.P0"));
  EXPECT_EQ(page_file(), "");
}

TEST_F(PageEditorTest, RemoveMovesTheFollowingLinesUp) {
  struct case_row {
    const char* answer;
    std::vector<std::string> left;
  };
  const case_row cases[] = {
      {"0", {"b/", "c/"}},
      {"1", {"a/", "c/"}},
      {"2", {"a/", "b/"}},  // the last line: only the count goes down
      {"02", {"a/", "b/"}},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(std::string("answer ") + c.answer);
    set_page({"a/", "b/", "c/"});
    // Taken before the removal, so it holds all three lines, as the question must show them.
    const std::string list = line_list();
    const std::string printed = edit(std::string("2") + c.answer + "\r5");
    EXPECT_EQ(lines(), c.left);
    EXPECT_NE(printed.find(list + cp932("編集する行番号を指定して下さい。") + "\x1b[>5l[  ]"),
              std::string::npos);
    std::string file;
    for (const std::string& l : c.left) file += l + "\r\n";
    EXPECT_EQ(page_file(), file);
  }
  // The removed line's place keeps no trace of it in the file.
  set_page({"only/"});
  edit("20\r5");
  EXPECT_EQ(dest_count, 0);
  EXPECT_EQ(page_file(), "");
}

TEST_F(PageEditorTest, LineNumbersThatAreNotLinesAreAskedAgain) {
  // Six lines, so that 5 is a line; every answer but the last is refused.
  struct case_row {
    const char* answers;  // each ended by RETURN, the last one valid
    int questions;
    const char* removed;
  };
  // The number of questions is the refused answers plus one. In the fourth row 6 is one past the
  // last line, -1 and 99 are no lines either, and 1 is accepted, giving four. Blanks before or
  // after a digit are refused, a leading zero is not.
  const case_row cases[] = {
      {"05\r", 1, "l5/"},
      {"5 \r0\r", 2, "l0/"},
      {"\r3\r", 2, "l3/"},
      {"6\r-1\r99\r1\r", 4, "l1/"},
      {"\x1bOP2\r", 2, "l2/"},
      {"a\r 4\r4\r", 3, "l4/"},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(std::string("answers ") + c.answers);
    set_page({"l0/", "l1/", "l2/", "l3/", "l4/", "l5/"});
    const std::string printed = edit(std::string("2") + c.answers + "5");
    EXPECT_EQ(count(printed, cp932("編集する行番号を指定して下さい。")),
              static_cast<std::size_t>(c.questions));
    EXPECT_EQ(dest_count, 5);
    for (const std::string& l : lines()) EXPECT_NE(l, c.removed);
  }
}

TEST_F(PageEditorTest, ChangeReplacesTheLineAndMakesItsDirectories) {
  make_dir("new");
  set_page({"a/", "b/"});
  // The keys are 3 for change, 1 and RETURN for line b/, then the new name, whose inner blank is
  // dropped.
  const std::string printed = edit("31\rnew/ sub/\r5");
  EXPECT_EQ(lines(), (std::vector<std::string>{"a/", "new/sub/"}));
  EXPECT_TRUE(exists("new/sub"));
  EXPECT_NE(printed.find(cp932("現在は [ b/ ] です。\n変更後のディレクトリー名を指定して下さい\n") +
                         "\x1b[>5l["),
            std::string::npos);
  EXPECT_EQ(page_file(), "a/\r\nnew/sub/\r\n");
}

TEST_F(PageEditorTest, ChangeWithARefusedNameKeepsTheLine) {
  set_page({"a/", "b/"});
  const std::string printed = edit("30\rnosep\rx5");
  EXPECT_EQ(lines(), (std::vector<std::string>{"a/", "b/"}));
  EXPECT_EQ(count(printed, refused), 1u);
  EXPECT_EQ(page_file(), "a/\r\nb/\r\n");
}

TEST_F(PageEditorTest, ExchangeSwapsTwoLines) {
  struct case_row {
    const char* answers;
    std::vector<std::string> after;
  };
  // Both numbers count from 0, and giving the same one twice leaves the page unchanged.
  const case_row cases[] = {
      {"0\r2\r", {"c/", "b/", "a/"}},
      {"2\r1\r", {"a/", "c/", "b/"}},
      {"1\r1\r", {"a/", "b/", "c/"}},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(std::string("answers ") + c.answers);
    set_page({"a/", "b/", "c/"});
    edit(std::string("4") + c.answers + "5");
    EXPECT_EQ(lines(), c.after);
    std::string file;
    for (const std::string& l : c.after) file += l + "\r\n";
    EXPECT_EQ(page_file(), file);
  }
}

TEST_F(PageEditorTest, ExchangeAsksARefusedNumberAgainOnTheSameLine) {
  set_page({"a/", "b/"});
  const std::string from = cp932("移動する元の番号を入力して下さい。");
  const std::string to = cp932("移動する先の番号を入力して下さい。");
  // From: 7 is refused, then 1. To: HELP is refused, then 0.
  const std::string printed = edit("47\r1\r\x1bOP0\r5");
  // After the four characters "[  ]", three steps left put the cursor on the first blank inside
  // the brackets.
  const std::string field = "\x1b[>5l[  ]\x1b[1D\x1b[1D\x1b[1D";
  // Each refusal has already moved to the next row, so ESC M goes back up and ESC [2K clears the
  // row before the question is printed again. HELP ends the field without RETURN, so the 0 after
  // it belongs to the repeated question.
  EXPECT_NE(printed.find(from + field + "7\x1b[>5h\n\x1bM\x1b[2K" + from + field + "1\x1b[>5h\n" +
                         to + field + "\x1b[>5h\n\x1bM\x1b[2K" + to),
            std::string::npos);
  EXPECT_EQ(lines(), (std::vector<std::string>{"b/", "a/"}));
}

TEST_F(PageEditorTest, SavingWithNoPageLoadedEndsTheRun) {
  dest_name[0] = '\0';
  dest_count = 0;
  // The exit happens in a child process, and the pattern is matched against its stderr only. The
  // atexit handler is therefore set before the editor runs, and copies the captured screen there
  // as UTF-8. The closing bracket in the pattern shows that the message was the last thing
  // printed.
  EXPECT_EXIT(
      {
        keys("5");
        machine::capture_begin();
        std::atexit([] {
          // Pushes buffered output into the capture before it is closed, or the end of the message
          // could be lost.
          std::fflush(stdout);
          std::fprintf(stderr, "[%s]", utf8(machine::capture_end()).c_str());
        });
        page_editor(page);
        std::exit(0);  // not reached when the save fails
      },
      ::testing::ExitedWithCode(1), "end ファイルが読み込めません！\n\\]");
}

}  // namespace
}  // namespace tov::testing
