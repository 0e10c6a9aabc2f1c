// The title bars and the help screens: the bytes printed, and the line of
// 80 columns that each bar leaves in text memory.
#include "screens/title_bar.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "machine/pc98/display_state.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

// Attribute bytes: colour in bits 7..5 (G R B), shown, reverse.
constexpr uint8_t colour_red = 0x40;
constexpr uint8_t colour_green = 0x80;
constexpr uint8_t colour_cyan = 0xA0;
constexpr uint8_t colour_white = 0xE0;
constexpr uint8_t reversed(uint8_t colour) {
  return colour | machine::attr_shown | machine::attr_reverse;
}

std::string spaces(int n) { return std::string(n, ' '); }

// What each kind prints after "\e[>1h", built from the counts of blanks.
std::string bar_bytes(int kind, const std::string& box) {
  const std::string head = "\x1b[1;1H\x1b[47m[ " + box + " ]";
  switch (kind) {
    case 0:
      return head + "\x1b[46m" + spaces(21) + "TOV.EXE" + spaces(13) + "Ver 3.00" + spaces(18) +
             ".\x1b[37m\n";
    case 1:
      return head + "\x1b[46m" + spaces(21) + cp932("モードの設定") + spaces(34) + "." +
             "\x1b[37m\n\n";
    case 2:
      return head + "\x1b[41m" + spaces(20) + cp932("ヘルプ画面") + spaces(35) + "  .\x1b[37m\n\n";
    case 3:
      return "\x1b[2;1H\x1b[42m" + spaces(3) + cp932("番号 ：") + spaces(13) +
             cp932("［　転送先のディレクトリー ］") + spaces(27) + ".\n\x1b[37m";
    case 4:
      return head + "\x1b[46m" + spaces(24) + cp932("ページ編集") + spaces(33) + "." +
             "\x1b[37m\n\n";
  }
  return "";
}

class TitleBarTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::strcpy(dest_name, "CPDIR.P0");
    setup_video();  // the text clears act only in the system's video mode
  }

  // Columns a screen row takes: its CP932 bytes, one column each.
  int row_columns(int r) const { return static_cast<int>(cp932(row(r)).size()); }
};

TEST_F(TitleBarTest, EachKindPrintsItsBytes) {
  for (int kind = 0; kind <= 4; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    EXPECT_EQ(run([&] { title_bar(static_cast<int16_t>(kind)); }),
              "\x1b[>1h" + bar_bytes(kind, "CPDIR.P0"));
  }
}

TEST_F(TitleBarTest, EachBarFillsOneLineWithTheFullStopInColumn80) {
  struct case_row {
    int kind;
    int line;             // screen row of the bar
    uint8_t bar_colour;   // reverse colour after the box (or of the header)
    bool has_box;
  };
  const case_row cases[] = {
      {0, 0, colour_cyan, true},  {1, 0, colour_cyan, true}, {2, 0, colour_red, true},
      {3, 1, colour_green, false}, {4, 0, colour_cyan, true},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    run([&] {
      title_bar(0);  // clears, so kind 3 stands under a bar as it does in use
      title_bar(static_cast<int16_t>(c.kind));
    });
    EXPECT_EQ(row_columns(c.line), 80) << row(c.line);
    EXPECT_EQ(row(c.line).back(), '.');
    for (int col = 0; col < 80; ++col) {
      SCOPED_TRACE("column " + std::to_string(col));
      const uint8_t colour = c.has_box && col < 12 ? colour_white : c.bar_colour;
      EXPECT_EQ(attr(col, c.line), reversed(colour));
    }
    // The colour is white again, not reversed, once the bar is drawn.
    run([] { std::printf("x"); });
    EXPECT_EQ(attr(cursor_column() - 1, cursor_row()), colour_white | machine::attr_shown);
  }
}

TEST_F(TitleBarTest, ScreenTextOfTheBars) {
  run([] { title_bar(0); });
  EXPECT_EQ(row(0), "[ CPDIR.P0 ]" + spaces(21) + "TOV.EXE" + spaces(13) + "Ver 3.00" +
                        spaces(18) + ".");
  run([] { title_bar(4); });
  run([] { title_bar(3); });
  EXPECT_EQ(row(0), "[ CPDIR.P0 ]" + spaces(24) + "ページ編集" + spaces(33) + ".");
  EXPECT_EQ(row(1), spaces(3) + "番号 ：" + spaces(13) + "［　転送先のディレクトリー ］" +
                        spaces(27) + ".");
}

TEST_F(TitleBarTest, ShortPageNameIsPaddedOnTheLeft) {
  struct case_row {
    const char* name;
    const char* box;
  };
  const case_row cases[] = {
      {"CPDIR.P", " CPDIR.P"},
      {"", "        "},
      {"A", "       A"},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(std::string("name \"") + c.name + "\"");
    std::strcpy(dest_name, c.name);
    EXPECT_EQ(run([] { title_bar(1); }), "\x1b[>1h" + bar_bytes(1, c.box));
    EXPECT_EQ(cp932(row(0)).substr(0, 12), std::string("[ ") + c.box + " ]");
    EXPECT_EQ(row_columns(0), 80);
  }
}

TEST_F(TitleBarTest, DestinationHeaderDoesNotClear) {
  run([] {
    title_bar(0);
    std::printf("\x1b[6;1Hkept text");
    title_bar(3);
  });
  EXPECT_EQ(row(0).substr(0, 12), "[ CPDIR.P0 ]");
  EXPECT_EQ(row(5), "kept text");
}

TEST_F(TitleBarTest, UnknownKindPrintsOnlyTheFunctionLineHide) {
  run([] { std::printf("\x1b[1;1Hbefore"); });
  for (int kind : {-1, 5, 99, -32768}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    EXPECT_EQ(run([&] { title_bar(static_cast<int16_t>(kind)); }), "\x1b[>1h");
    EXPECT_EQ(row(0), "before");
  }
}

// Checks the help lines of the printed bytes: the lines that carry an action
// have their colon after two tabs, a blank and 27 columns of key names, and
// in the screen model every colon of the help stands in column 45.
void expect_colons_aligned(const std::string& printed, const std::string& screen_text) {
  std::size_t start = 0;
  int with_colon = 0;
  while (start < printed.size()) {
    std::size_t end = printed.find('\n', start);
    if (end == std::string::npos) end = printed.size();
    const std::string line = printed.substr(start, end - start);
    start = end + 1;
    if (line.rfind("\t\t ", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    ++with_colon;
    EXPECT_EQ(colon, 3u + 27u) << utf8(line);
    EXPECT_EQ(line.substr(colon, 2), ": ") << utf8(line);
  }
  EXPECT_GT(with_colon, 0);
  std::size_t row_start = 0;
  while (row_start < screen_text.size()) {
    std::size_t end = screen_text.find('\n', row_start);
    if (end == std::string::npos) end = screen_text.size();
    const std::string r = cp932(screen_text.substr(row_start, end - row_start));
    row_start = end + 1;
    const std::size_t colon = r.find(':');
    if (colon != std::string::npos) {
      EXPECT_EQ(colon, 44u) << utf8(r);
    }
  }
}

TEST_F(TitleBarTest, DialogHelpPrintsItsLinesAndEndsOnAnyKey) {
  keys("xy");
  const std::string lines = cp932(
      "\t\t 'Ｄ' & 'ｄ'                : ファイルの削除\n"
      "\t\t 'Ｅ' & 'ｅ'                : 終了\n"
      "\t\t 'Ｑ' & 'ｑ'                : 終了\n\n"
      "\t\t 'Ｍ' & 'ｍ'                : モードの設定\n\n"
      "\t\t 'Ｎ' & 'ｎ'                : 次の画面へいきます\n\n"
      "\t\t 'Ｐ？' & 'ｐ？'            : ページの切り換え\n"
      "\t\t 'ＰＥ' & 'ｐｅ'            : ページの編集\n\n"
      "\t\t 'Ｒ' & 'ｒ'                : 再表示\n"
      "\t\t 'Ｈ' & 'ｈ' & 'HELP'       : ヘルプ画面の表示\n\n");
  const std::string printed = run([] { help_dialog(); });
  EXPECT_EQ(printed, "\x1b[>1h" + bar_bytes(2, "CPDIR.P0") + lines +
                         cp932("なにか押して下さい。") + "\n");
  expect_colons_aligned(printed, screen());
  // The key that ended the help is not passed on; the next one is read next.
  int16_t next = 0;
  run([&] { next = read_no_echo(); });
  EXPECT_EQ(next, 'y');
}

TEST_F(TitleBarTest, GridHelpPrintsItsLinesAndEndsOnAnyKey) {
  keys("\r5");
  const std::string lines = cp932(
      "\t\t 'Ｅ' & 'ｅ'                : 終了\n"
      "\t\t 'Ｑ' & 'ｑ'                : 終了\n\n"
      "\t\t '↑' & '↓' & '→' & '←'\n"
      "\t\t '８' & '２' & '６' & '４'\n"
      "\t\t                            : カーソルの移動\n\n"
      "\t\t 'Ｎ' & 'ｎ' & '９'         : 次のページにうつる\n"
      "\t\t 'Ｂ' & 'ｂ' & '７'         : 前のページにうつる\n\n"
      "\t\t 'Ｈ' & 'ｈ' & 'HELP'       : ヘルプ画面の表示\n\n"
      "\t\t '５' & 'R'                 : 決定\n");
  const std::string printed = run([] { help_grid(); });
  EXPECT_EQ(printed, "\x1b[>1h" + bar_bytes(2, "CPDIR.P0") + lines +
                         cp932("なにか押して下さい。") + "\n");
  expect_colons_aligned(printed, screen());
  int16_t next = 0;
  run([&] { next = read_no_echo(); });
  EXPECT_EQ(next, '5');
}

TEST_F(TitleBarTest, HelpScreenShowsUnderTheRedBar) {
  keys("a");
  run([] { help_grid(); });
  EXPECT_EQ(row(0), "[ CPDIR.P0 ]" + spaces(20) + "ヘルプ画面" + spaces(37) + ".");
  EXPECT_NE(screen().find("なにか押して下さい。"), std::string::npos);
}

}  // namespace
}  // namespace tov::testing
