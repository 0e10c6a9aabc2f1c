// Steps back in a real terminal: tmux (80 x 25, a private server) runs the
// built tov from a shell. In a continuous run a file is copied, U at the
// next file's prompt takes the copy back, the same file is shown and asked
// for again and then moved. In the grid a file is copied from its cell, U
// takes the copy back with the cursor back on that file's cell in its
// colour, and a further U says in a line below the grid that nothing is
// left, until a key is pressed. Every screen is waited for and checked; at
// the end the files on disk and the journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pane_cells.h"
#include "tests/support/tov_in_tmux.h"

namespace tov::testing {
namespace {

class StepsBackTmuxTest : public TovInTmux {
 protected:
  StepsBackTmuxTest() : TovInTmux("steps-back") {}

  void SetUp() override {
    TovInTmux::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    write_recording_viewer();
    write_destinations("ab");
    for (char letter = 'A'; letter <= 'C'; ++letter) write(dir + "/pics/" + letter + ".PIC", picture(letter));
  }

  static std::string picture(char letter) { return std::string(1500 + 900 * (letter - 'A'), letter); }

  // Waits for the destination prompt of a file, with the empty field.
  void expect_prompt(const std::string& name) {
    const std::string line = "   [" + std::string(13 - name.size(), ' ') + name + " ] " + dest_prompt + " [   ]";
    ASSERT_TRUE(wait([&](const std::string& s) { return has(s, line); })) << shown;
  }

  // The journal's actions in order.
  std::string journal_actions() const {
    const std::string text = read("home/.local/state/tov/journal");
    std::string actions;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      const std::size_t first = line.find('\t');
      actions += line.substr(first + 1, line.find('\t', first + 1) - first - 1) + " ";
      at = end + 1;
    }
    return actions;
  }

  // How the grid's cell of catalogue index i shows its name: the name's
  // colour letter (w white, g green, r red) in lower case on black, upper
  // case when the cell is filled with it (the cursor), ? otherwise.
  static char cell_look(const std::string& captured, int i, const std::string& name) {
    const std::vector<std::vector<pane_cell>> cells = pane_cells(captured);
    const int row = i / 6 + 2;
    const int column = 13 * (i % 6) + 2;
    if (static_cast<int>(cells.size()) <= row || cells_text(cells, row, column, 5) != name) return '?';
    const pane_cell& cell = cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    const int shown_fg = cell.reverse ? cell.bg : cell.fg;
    const int shown_bg = cell.reverse ? cell.fg : cell.bg;
    auto letter = [](int colour) { return colour == 7 ? 'w' : colour == 2 ? 'g' : colour == 1 ? 'r' : '?'; };
    if (shown_bg == 0 || shown_bg == default_colour) return letter(shown_fg);
    return static_cast<char>(letter(shown_bg) - 'a' + 'A');
  }

  // Waits until the grid's three cells look as given.
  void expect_grid(const std::string& looks) {
    std::string seen;
    const bool ok = term.wait_until(
        [&](const std::string& s) {
          seen.clear();
          for (int i = 0; i < 3; ++i) seen += cell_look(s, i, std::string(1, static_cast<char>('A' + i)) + ".PIC");
          return seen == looks;
        },
        true, tov_wait_seconds);
    shown = term.screen();
    ASSERT_TRUE(ok) << "grid " << seen << ", expected " << looks << "\n" << shown;
  }
};

TEST_F(StepsBackTmuxTest, ContinuousRunCopyUndoTheSameFileAgainThenMoved) {
  ASSERT_NO_FATAL_FAILURE(start_recorded_run());
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "変更したいモードの番号を入力して下さい。"); })) << shown;
  term.send_keys("6");

  // A: viewed, copied to a/.
  ASSERT_TRUE(wait(key_wait_alone)) << shown;
  term.send_keys("z");
  expect_prompt("A.PIC");
  answer("0");
  ASSERT_TRUE(wait(key_wait_alone)) << shown;
  EXPECT_EQ(views(), "A.PIC\nB.PIC\n");
  EXPECT_EQ(read("out/a/A.PIC"), picture('A'));

  // B: U takes the copy back; the run goes back to A, shown again.
  term.send_keys("z");
  expect_prompt("B.PIC");
  answer("u");
  ASSERT_TRUE(wait([&](const std::string& s) { return key_wait_alone(s) && views() == "A.PIC\nB.PIC\nA.PIC\n"; }))
      << shown << views();
  EXPECT_FALSE(exists("out/a/A.PIC"));
  EXPECT_EQ(read("pics/A.PIC"), picture('A'));

  // A again: asked for again; removal on with M, then moved to b/.
  term.send_keys("z");
  expect_prompt("A.PIC");
  answer("m");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "ファイルの削除処理  ［消さない］"); })) << shown;
  term.send_keys("2");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "ファイルの削除処理  ［消す］"); })) << shown;
  term.send_keys("6");
  expect_prompt("A.PIC");
  answer("1");

  // B follows again as before; E ends the run.
  ASSERT_TRUE(wait([&](const std::string& s) { return key_wait_alone(s) && views() == "A.PIC\nB.PIC\nA.PIC\nB.PIC\n"; }))
      << shown << views();
  term.send_keys("z");
  expect_prompt("B.PIC");
  answer("e");
  ASSERT_NO_FATAL_FAILURE(expect_farewell_and_terminal_given_back());

  EXPECT_FALSE(exists("pics/A.PIC"));
  EXPECT_EQ(read("out/b/A.PIC"), picture('A'));
  EXPECT_FALSE(exists("out/a/A.PIC"));
  EXPECT_EQ(read("pics/B.PIC"), picture('B'));
  EXPECT_EQ(journal_actions(), "copy undo-copy move ");
}

TEST_F(StepsBackTmuxTest, GridUndoPutsTheCursorBackOnTheFileAndSaysWhenNothingIsLeft) {
  write(dir + "/data/TOV_CNF.dat", "0001");  // stop, keep, graphic off, select
  ASSERT_NO_FATAL_FAILURE(start_recorded_run());
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "［選択］"); })) << shown;
  term.send_keys("6");
  expect_grid("Www");

  // B copied from its cell: green, the cursor on to C.
  term.send_keys("Right");
  expect_grid("wWw");
  term.send_keys("Enter");
  ASSERT_TRUE(wait(key_wait_alone)) << shown;
  term.send_keys("z");
  expect_prompt("B.PIC");
  answer("0");
  expect_grid("wgW");
  EXPECT_EQ(read("out/a/B.PIC"), picture('B'));

  // U: the copy is gone, the cursor back on B, drawn green (shown).
  term.send_keys("u");
  expect_grid("wGw");
  EXPECT_FALSE(exists("out/a/B.PIC"));

  // U again: nothing is left, said below the grid until a key.
  term.send_keys("u");
  ASSERT_TRUE(wait([](const std::string& s) {
    const std::vector<std::string> rows = rows_of(s);
    return rows.size() > 23 && rows[22] == "取り消せる操作がありません。" && rows[23] == key_wait;
  })) << shown;
  term.send_keys("z");
  ASSERT_TRUE(wait([](const std::string& s) {
    const std::vector<std::string> rows = rows_of(s);
    return rows.size() > 22 && rows[22].empty() && has(s, "A.PIC");
  })) << shown;
  expect_grid("wGw");
  term.send_keys("q");
  ASSERT_NO_FATAL_FAILURE(expect_farewell_and_terminal_given_back());
  EXPECT_EQ(journal_actions(), "copy undo-copy ");
  EXPECT_EQ(read("pics/B.PIC"), picture('B'));
}

}  // namespace
}  // namespace tov::testing
