// The mode settings screen: what it draws, the flags its digits toggle, the
// search pattern field, and the keys it ignores.
#include "screens/settings_screen.h"

#include <cstring>
#include <string>

#include "platform/graphics.h"
#include "screens/title_bar.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

// Moves to row 13, column 1, erases that line and asks for a number. The menu prints it once for
// each key it waits for, so the number of copies in the output tells how many keys the menu read.
const std::string prompt_line =
    "\x1b[13;1H\x1b[2K" + cp932("変更したいモードの番号を入力して下さい。");

// Checks the screen in two ways: drawn() builds the exact bytes expected in the printed output,
// and row_with() looks at what ended up in text memory. drawn() reads the flags when it is called,
// so a test calls it after settings_screen has returned to get the picture for the toggled values.
class SettingsScreenTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::strcpy(dest_name, "CPDIR.P0");
    setup_video();  // the text clears act only in the system's video mode
    // Captured once the name and video mode are set, so the bar is made in the same state as the
    // one the screen prints.
    bar = run([] { title_bar(1); });
  }

  // The whole screen as drawn for the present flags; item 5 shows shown_pattern.
  std::string drawn(const std::string& shown_pattern) const {
    const char* labels[] = {
        "\t［１］　：　画面表示後のストップチェック          ",
        "\t［２］　：　ファイルコピー後のファイルの削除処理  ",
        "\t［３］　：　グラフィックモード                    ",
        "\t［４］　：　ファイル選択モード                    ",
    };
    // Index k ties label, flag and both value texts together, so the four arrays must stay in one
    // order. Any value but 0 takes the nonzero text: select_mode 2 reads as ［選択］.
    const int16_t flags[] = {stop_check, delete_after_copy, graphic_mode, select_mode};
    const char* zero[] = {"［止める］\n", "［消さない］\n", "［ＯＦＦ］\n", "［連続］\n"};
    const char* nonzero[] = {"［止めない］\n", "［消す］\n", "［ＯＮ］\n", "［選択］\n"};
    std::string out = bar;
    for (int k = 0; k < 4; ++k) {
      const std::string label = cp932(labels[k]);
      // Full-width characters take two bytes in CP932 and two cells on the screen, so labels of
      // equal byte length keep the values aligned.
      EXPECT_EQ(label.size(), 51u);  // a tab and 50 bytes
      out += label + cp932(flags[k] != 0 ? nonzero[k] : zero[k]);
    }
    out += cp932("\n\t［５］　：　検索ファイル名 ：　[ ") + shown_pattern + " ]\n";
    out += cp932("\n\t［６］　：　モード設定画面より抜ける\n");
    return out;
  }

  // The screen row that holds text, or "" when none does.
  std::string row_with(const std::string& text) const {
    // row() gives UTF-8, so the text is passed as written here, without cp932(). The topmost
    // matching row wins.
    for (int r = 0; r < 25; ++r)
      if (row(r).find(text) != std::string::npos) return row(r);
    return "";
  }

  std::string bar;  // the bytes of the settings title bar
};

TEST_F(SettingsScreenTest, DrawsItemsAndReturnsOnSix) {
  delete_after_copy = 1;
  select_mode = 2;
  char pattern[14] = "*.*";
  keys("6");
  const std::string printed = run([&] { settings_screen(pattern); });
  EXPECT_EQ(printed, drawn("*.*") + prompt_line);
  EXPECT_EQ(std::string(pattern), "*.*");
  // The values of items 1 to 4 start in one column.
  const std::string values[] = {"［止める］", "［消す］", "［ＯＦＦ］", "［選択］"};
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    // Back in CP932, a byte offset equals a screen column: the tab leads to column 8 and the label
    // fills 50 more, so each value starts at 58. In UTF-8 the full-width characters would shift
    // the offset.
    const std::string r = cp932(row_with(v));
    EXPECT_EQ(r.find(cp932(v)), 8u + 50u);
  }
  EXPECT_NE(row_with("[ *.* ]"), "");
}

TEST_F(SettingsScreenTest, DigitsToggleTheirFlag) {
  struct case_row {
    const char* keys;
    int16_t* flag;
    int16_t before;
    int16_t after;
    const char* shown;
  };
  // A toggle turns any nonzero value into 0 and 0 into 1, so the old value is not restored: 2 with
  // "44" goes to 0 and then to 1. The closing 6 in each script leaves the screen.
  const case_row cases[] = {
      {"16", &stop_check, 0, 1, "［止めない］"},
      {"16", &stop_check, 1, 0, "［止める］"},
      {"26", &delete_after_copy, 2, 0, "［消さない］"},
      {"26", &delete_after_copy, 0, 1, "［消す］"},
      {"36", &graphic_mode, -1, 0, "［ＯＦＦ］"},
      {"46", &select_mode, 0, 1, "［選択］"},
      {"446", &select_mode, 1, 1, "［選択］"},
      {"446", &select_mode, 2, 1, "［選択］"},
      {"\x1bOq6", &stop_check, 0, 1, "［止めない］"},    // keypad 1
      {"\x1bOt6", &select_mode, 5, 0, "［連続］"},       // keypad 4
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.keys + " from " + std::to_string(c.before));
    // Clears what the previous case left before the pointer sets the one flag under test.
    stop_check = delete_after_copy = graphic_mode = select_mode = 0;
    *c.flag = c.before;
    char pattern[14] = "*.*";
    keys(c.keys);
    const std::string printed = run([&] { settings_screen(pattern); });
    EXPECT_EQ(*c.flag, c.after);
    EXPECT_NE(row_with(c.shown), "");
    // The screen was drawn anew for the last toggle.
    EXPECT_EQ(printed.substr(printed.size() - drawn("*.*").size() - prompt_line.size()),
              drawn("*.*") + prompt_line);
  }
}

TEST_F(SettingsScreenTest, OtherKeysRedrawOnlyThePromptLine) {
  char pattern[14] = "*.*";
  keys("07a \r\x1b[A\x1b[D6");  // up and left arrows: mapped codes 128 and 129
  const std::string printed = run([&] { settings_screen(pattern); });
  std::string expected = drawn("*.*");
  // The eight keys are 0, 7, a, space, RETURN, the two arrows and the closing 6. Each gets a
  // prompt, while the items are drawn only once.
  for (int k = 0; k < 8; ++k) expected += prompt_line;
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(stop_check | delete_after_copy | graphic_mode | select_mode, 0);
}

TEST_F(SettingsScreenTest, FiveRetypesThePattern) {
  char pattern[14] = "*.*";
  keys("5ab*.pi\r6");
  const std::string printed = run([&] { settings_screen(pattern); });
  EXPECT_EQ(std::string(pattern), "ab*.pi");
  // The cursor is switched on for typing, in a field of twelve blanks; the matching ESC[>5h after
  // the typed name hides it again.
  const std::string field = "\x1b[>5l[" + std::string(12, ' ') + "]";
  const std::string asked = cp932("\n検索名を変更して下さい。\n") + field;
  const std::size_t at = printed.find(asked);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(printed.substr(0, at), drawn("*.*") + prompt_line);
  // Searching from the question onwards makes sure that the new name is followed by a complete
  // redraw.
  EXPECT_NE(printed.find("ab*.pi\x1b[>5h\n" + drawn("ab*.pi") + prompt_line, at),
            std::string::npos);
  EXPECT_NE(row_with("[ ab*.pi ]"), "");
}

TEST_F(SettingsScreenTest, ReturnAtOnceLeavesThePatternEmptyAndItemFiveAvailable) {
  char pattern[14] = "*.*";
  // The first 5 with RETURN empties the pattern, the second asks again and stores X, and 6 leaves.
  keys("5\r");
  keys("5X\r6");
  std::string printed = run([&] { settings_screen(pattern); });
  EXPECT_EQ(std::string(pattern), "X");
  EXPECT_NE(printed.find(drawn("") + prompt_line), std::string::npos);
  // Two questions were asked: the empty pattern did not take item 5 away.
  const std::string asked = cp932("検索名を変更して下さい。");
  const std::size_t first = printed.find(asked);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(printed.find(asked, first + 1), std::string::npos);
}

TEST_F(SettingsScreenTest, ReturnAtOnceShowsEmptyBrackets) {
  char pattern[14] = "*.*";
  keys("5\r6");
  run([&] { settings_screen(pattern); });
  EXPECT_EQ(std::string(pattern), "");
  // The two blanks are the ones that surround the pattern, with nothing between them.
  EXPECT_NE(row_with("検索ファイル名 ：　[  ]"), "");
}

TEST_F(SettingsScreenTest, HelpInThePatternFieldGivesH) {
  char pattern[14] = "*.*";
  // The help key replaces the letters typed so far with H and ends the field without RETURN, so
  // the 6 already goes to the menu.
  keys("5ab\x1bOP6");
  run([&] { settings_screen(pattern); });
  EXPECT_EQ(std::string(pattern), "H");
  EXPECT_NE(row_with("[ H ]"), "");
}

TEST_F(SettingsScreenTest, WithoutAPatternFiveChangesNothing) {
  keys("56");
  const std::string printed = run([] { settings_screen(nullptr); });
  // With a null pattern, 5 asks no question but still redraws everything; the 6 is then read at
  // the second prompt.
  EXPECT_EQ(printed, drawn("(null)") + prompt_line + drawn("(null)") + prompt_line);
  EXPECT_NE(row_with("[ (null) ]"), "");
}

TEST_F(SettingsScreenTest, AnEmptyPatternAtOpeningMakesFiveUnavailable) {
  char pattern[14] = "";
  // Item 5 goes by the pattern at opening: one emptied during the run can still be retyped, but
  // this one cannot.
  keys("5abc\r6");  // the letters and RETURN after 5 are ignored keys
  const std::string printed = run([&] { settings_screen(pattern); });
  EXPECT_EQ(std::string(pattern), "");
  std::string expected = drawn("") + prompt_line + drawn("") + prompt_line;
  // The two full drawings come with the prompts for 5 and a; the four left are for b, c, RETURN
  // and 6.
  for (int k = 0; k < 4; ++k) expected += prompt_line;
  EXPECT_EQ(printed, expected);
}

}  // namespace
}  // namespace tov::testing
