// The presenter on a real terminal: tmux (a private server) runs the built
// tov over a test directory. Every cell of the settings screen, the grid, the
// key wait and the destination prompt has its background set, on a light and
// on a dark pane alike; an 80 x 24 pane completes a copy; and the pane after
// a run that showed a picture holds no picture cells, the farewell line
// standing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pane_cells.h"
#include "tests/support/run_program.h"
#include "tests/support/tov_in_tmux.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;

// The first cell of the 80 x 25 screen whose background is the terminal's
// own, as "row R column C", or "" when every cell has one set.
std::string cell_without_background(const std::string& captured, int rows = 25) {
  std::vector<std::vector<pane_cell>> cells = pane_cells(captured);
  for (int r = 0; r < rows; ++r) {
    if (static_cast<size_t>(r) >= cells.size()) return "row " + std::to_string(r) + " missing";
    for (int c = 0; c < 80; ++c) {
      const pane_cell& cell = cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (!cell.second_half && cell.bg == default_colour)
        return "row " + std::to_string(r) + " column " + std::to_string(c);
    }
  }
  return "";
}

// Whether a captured pane holds cells in true colour (a picture's).
bool has_true_colour(const std::string& captured) {
  return captured.find("\x1b[38;2;") != std::string::npos ||
         captured.find("\x1b[48;2;") != std::string::npos;
}

class PresenterTmuxTest : public TovInTmux {
 protected:
  PresenterTmuxTest() : TovInTmux("presenter") {}

  // The pane with its colours, trailing blanks kept (tmux drops them, and
  // their colours with them, otherwise).
  std::string whole_screen() { return term.tmux("capture-pane -p -e -N -t t"); }

  // Starts tov from a shell in pics/ of a pane of columns x rows with the
  // environment given; its exit code is printed after it.
  void start_tov(int columns, int rows, const std::string& environment) {
    ASSERT_TRUE(term.start(dir + "/pics", columns, rows, environment)) << term.screen();
    term.type_line(tov_binary() + " " + dir + "/data/; echo \"exit=$?\"");
  }

  // Waits for a screen that passes test, then checks that every cell of
  // the screen has its background set.
  void expect_screen_coloured(const std::function<bool(const std::string&)>& test,
                              const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(wait(test)) << shown;
    const std::string captured = whole_screen();
    EXPECT_EQ(cell_without_background(captured), "") << captured;
  }
};

// The settings screen, the grid, the key wait and the destination prompt,
// each on a pane of black on white and one of white on black: no cell is
// left in the pane's own background.
TEST_F(PresenterTmuxTest, EveryCellHasItsBackgroundOnLightAndDarkPanes) {
  write_recording_viewer();
  write_destinations("a");
  write(dir + "/pics/A.PIC", "a picture");
  write(dir + "/pics/B.PIC", "another");
  write(dir + "/data/TOV_CNF.dat", "0001");  // stop, keep, graphic off, select
  for (const std::string style : {"bg=white,fg=black", "bg=black,fg=white"}) {
    SCOPED_TRACE(style);
    term.stop();
    ASSERT_TRUE(term.start(dir + "/pics", 80, 25, "TOV_PICTURES=none")) << term.screen();
    term.tmux("set -g window-style " + style);
    term.type_line(tov_binary() + " " + dir + "/data/; echo \"exit=$?\"");
    expect_screen_coloured([](const std::string& s) { return has(s, "モードの設定") && has(s, "［選択］"); },
                           "settings screen");
    term.send_keys("6");
    expect_screen_coloured([](const std::string& s) { return has(s, "  A.PIC        B.PIC"); },
                           "grid");
    term.send_keys("Enter");
    expect_screen_coloured(key_wait_alone, "key wait");
    term.send_keys("z");
    expect_screen_coloured([](const std::string& s) { return has(s, "A.PIC ] " + dest_prompt); },
                           "destination prompt");
    answer("n");
    ASSERT_TRUE(wait([](const std::string& s) { return has(s, "  A.PIC        B.PIC"); })) << shown;
    term.send_keys("q");
    ASSERT_TRUE(wait([](const std::string& s) { return has(s, "exit=0"); })) << shown;
    EXPECT_EQ(first_row(shown), farewell);
  }
}

// A pane of 80 x 24, the default of most terminal windows: the run goes
// through the settings screen, the view and the prompt, and copies the file.
TEST_F(PresenterTmuxTest, RunInAnEightyByTwentyFourPaneCompletesACopy) {
  write_recording_viewer();
  write_destinations("a");
  write(dir + "/pics/A.PIC", "the bytes of A");
  start_tov(80, 24, "TOV_PICTURES=none");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "変更したいモードの番号を入力して下さい。"); }))
      << shown;
  EXPECT_EQ(first_row(shown).rfind("[          ]", 0), 0u) << shown;  // the title bar on top
  term.send_keys("6");
  ASSERT_TRUE(wait(key_wait_alone)) << shown;
  term.send_keys("z");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "A.PIC ] " + dest_prompt); })) << shown;
  EXPECT_EQ(cell_without_background(whole_screen(), 24), "") << whole_screen();
  answer("0");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "exit=0"); })) << shown;
  EXPECT_EQ(first_row(shown), farewell);
  EXPECT_EQ(read("out/a/A.PIC"), "the bytes of A");
  EXPECT_EQ(read("pics/A.PIC"), "the bytes of A");
}

// The loader's picture under the key wait, then the end of the run: the
// pane after it holds no picture cells (no block elements, no true
// colour), only the farewell line and the shell's.
TEST_F(PresenterTmuxTest, PaneAfterTheRunHoldsNoPictureCells) {
  write_destinations("a");
  fs::copy_file(std::string(TOV_SOURCE_DIR) + "/sample/files/SHAPES.GIF", dir + "/pics/SHAPES.GIF");
  write(dir + "/data/gload.dat", std::string("GIF;") + TOV_BUILD_DIR + "/tovload\r\n");
  write(dir + "/data/TOV_CNF.dat", "0010");  // stop, keep, graphic mode, continuous
  start_tov(80, 25, "-u TOV_PICTURES");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "モードの設定"); })) << shown;
  term.send_keys("6");
  ASSERT_TRUE(term.wait_until([](const std::string& s) { return has(s, key_wait) && has_blocks(s); },
                              false, tov_wait_seconds))
      << term.screen();
  // In graphic mode a key other than P goes on: the run ends with the
  // picture still in graphics memory and on the screen.
  term.send_keys("z");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "exit=0"); })) << shown;
  const std::string captured = term.screen(true);
  EXPECT_FALSE(has_blocks(captured)) << shown;
  EXPECT_FALSE(has_true_colour(captured)) << captured;
  std::vector<std::string> rows = rows_of(shown);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], farewell);
  EXPECT_EQ(rows[1], "exit=0");
}

}  // namespace
}  // namespace tov::testing
