// The line that names the file in hand, in a real terminal: tmux (a
// private server) runs the built tov from a shell whose pane title was set
// first, over files with their own names (a camera's JPEG with its date and
// size, a name with a blank, an 8.3 name). The pane's title (tmux's
// #{pane_title}) and, in a pane taller than the screen, its 26th row say
// "TOV: ", the own name, the place and what the header tells, in the
// continuous run, in view mode and for the grid's cursor as it moves; the
// designed 25 rows do not change; the old title is back at the end, after
// a fatal error, Ctrl-C, SIGTERM and SIGHUP, and while the run is stopped
// (and TOV's again after fg).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"
#include "tests/support/tov_in_tmux.h"

namespace tov::testing {
namespace {

const std::string old_title = "OLDTITLE";

// The lines of the three files, in the catalogue's order (the byte order
// of their own names).
const std::string line_b = "TOV: B.PIC (1 of 3)";
const std::string line_camera = "TOV: IMG_20240101_123456.jpg (2 of 3, 2024-01-01 12:34:56, 40 x 30)";
const std::string line_holiday = "TOV: holiday photo.PIC (3 of 3)";

class OwnLineTmuxTest : public TovInTmux {
 protected:
  OwnLineTmuxTest() : TovInTmux("own-line") {}

  bool started_ = false;  // the pane is there

  void SetUp() override {
    TovInTmux::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string viewer = write_recording_viewer();
    write(dir + "/data/gload.dat", "PIC;" + viewer + "\r\nJPG;" + viewer + "\r\n");
    write_destinations("ab");
    write(dir + "/pics/B.PIC", "not a picture");
    write(dir + "/pics/holiday photo.PIC", "not a picture either");
    write_jpeg(dir + "/pics/IMG_20240101_123456.jpg", 40, 30, [](int x, int) { return rgb{uint8_t(x * 6), 90, 30}; },
               90, false, camera_exif(1, "2024:01:01 12:34:56"));
  }

  // Starts tov with the settings given, in a pane of the given rows (a new
  // one unless there is one), from a shell that set the pane's title to
  // old_title first; tov's process id goes to pid.txt, its exit code is
  // shown as "exit=CODE". tov and the echo after it run in a shell of their
  // own, which a stop stops whole and Ctrl-C does not end.
  void start(const std::string& settings, int rows) {
    write(dir + "/data/TOV_CNF.dat", settings);
    if (!started_) {
      ASSERT_TRUE(term.start(dir + "/pics", 80, rows, "TOV_PICTURES=none")) << term.screen();
    }
    started_ = true;
    std::remove((dir + "/pid.txt").c_str());
    const std::string run = "trap : INT; printf '\\033]2;" + old_title + "\\033\\\\'; bash -c " +
                            shell_quoted("echo $$ > ../pid.txt; exec " + tov_binary() + " " + dir + "/data/") +
                            "; echo \"exit=$?\"";
    term.type_line("clear; bash -c " + shell_quoted(run));
    ASSERT_TRUE(wait([](const std::string& s) { return has(s, "モード設定画面より抜ける"); })) << shown;
  }

  // Sends a signal to tov.
  void signal(const char* name) {
    const std::string pid = read("pid.txt");
    ASSERT_FALSE(pid.empty());
    shell_output(std::string("kill -") + name + " " + pid.substr(0, pid.find('\n')));
  }

  std::string title() {
    std::string got = term.tmux("display -p -t t '#{pane_title}'");
    while (!got.empty() && got.back() == '\n') got.pop_back();
    return got;
  }

  // Waits until the pane's title is wanted.
  bool wait_title(const std::string& wanted) {
    return term.wait_until([&](const std::string&) { return title() == wanted; }, false, tov_wait_seconds);
  }

  // Waits until the pane's title and its 26th row are the line.
  void expect_named(const std::string& line) {
    EXPECT_TRUE(wait_title(line)) << title();
    ASSERT_TRUE(wait([&](const std::string& s) {
      const std::vector<std::string> rows = rows_of(s);
      return rows.size() > 25 && rows[25] == line;
    })) << shown;
    // Nothing below it.
    const std::vector<std::string> rows = rows_of(shown);
    for (size_t r = 26; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << "row " << r;
  }

  // The key wait after a view on the designed rows, alone there.
  void expect_key_wait() {
    ASSERT_TRUE(wait([](const std::string& s) {
      const std::vector<std::string> rows = rows_of(s);
      if (rows.empty() || rows[0] != key_wait) return false;
      for (size_t r = 1; r < 25 && r < rows.size(); ++r)
        if (!rows[r].empty()) return false;
      return true;
    })) << shown;
  }

  // The end: the farewell, the old title back, no line left on the pane.
  void expect_old_title_back() {
    ASSERT_TRUE(wait([](const std::string& s) { return has(s, "exit="); })) << shown;
    EXPECT_TRUE(wait_title(old_title)) << title();
    EXPECT_FALSE(has(term.screen(), "TOV: ")) << term.screen();
  }
};

// The continuous run: each file named while its picture is shown and while
// its destination is asked; the prompt shows the alias as designed.
TEST_F(OwnLineTmuxTest, TheContinuousRunNamesEachFileByItsOwnName) {
  start("0000", 30);
  term.send_keys("6");
  expect_key_wait();
  expect_named(line_b);
  term.send_keys("z");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, dest_prompt); })) << shown;
  expect_named(line_b);
  answer("n");
  expect_key_wait();
  expect_named(line_camera);
  term.send_keys("z");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "[ IMG_20~1.JPG ] " + dest_prompt); })) << shown;
  expect_named(line_camera);
  answer("0");  // copied to a/ under its own name
  expect_key_wait();
  expect_named(line_holiday);
  term.send_keys("z");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "[ HOLIDA~1.PIC ] " + dest_prompt); })) << shown;
  expect_named(line_holiday);
  answer("e");
  expect_old_title_back();
  EXPECT_TRUE(exists("out/a/IMG_20240101_123456.jpg"));
}

// View mode (graphic mode on): each file named while it is shown; a key
// other than P goes on to the next.
TEST_F(OwnLineTmuxTest, ViewModeNamesTheFileShown) {
  start("0010", 30);
  term.send_keys("6");
  expect_key_wait();
  expect_named(line_b);
  term.send_keys("x");
  ASSERT_TRUE(wait_title(line_camera)) << title();
  expect_key_wait();
  expect_named(line_camera);
  term.send_keys("x");
  expect_named(line_holiday);
  term.send_keys("x");
  expect_old_title_back();
}

// The grid: the file under the cursor is named, and the line follows the
// cursor as it moves and after a file is handled.
TEST_F(OwnLineTmuxTest, TheGridNamesTheFileUnderTheCursor) {
  start("0001", 30);
  term.send_keys("6");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "HOLIDA~1.PIC"); })) << shown;
  expect_named(line_b);
  term.send_keys("Right");
  expect_named(line_camera);
  term.send_keys("Right");
  expect_named(line_holiday);
  term.send_keys("Left");
  expect_named(line_camera);
  term.send_keys("Enter");  // handled: named while shown, then the cursor goes on
  expect_key_wait();
  expect_named(line_camera);
  term.send_keys("z");
  answer("n");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "HOLIDA~1.PIC"); })) << shown;
  expect_named(line_holiday);
  term.send_keys("q");
  expect_old_title_back();
}

// A pane of 25 rows has no row below the screen: only the title names the
// file, and the screen's last row stays as the design has it.
TEST_F(OwnLineTmuxTest, APaneOfTheScreensSizeHasTheTitleOnly) {
  start("0000", 25);
  term.send_keys("6");
  expect_key_wait();
  EXPECT_TRUE(wait_title(line_b)) << title();
  EXPECT_FALSE(has(term.screen(), "TOV: "));
  EXPECT_EQ(rows_of(term.screen()).size(), 25u);
  term.send_keys("z");
  answer("e");
  expect_old_title_back();
}

// A stop gives the terminal back with the old title and without the line;
// fg brings both back.
TEST_F(OwnLineTmuxTest, AStopPutsTheOldTitleBackAndTheContinueTovs) {
  start("0000", 30);
  term.send_keys("6");
  expect_key_wait();
  expect_named(line_b);
  term.send_keys("C-z");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "Stopped"); })) << shown;
  EXPECT_TRUE(wait_title(old_title)) << title();
  EXPECT_FALSE(has(shown, "TOV: ")) << shown;
  term.type_line("fg");
  expect_named(line_b);
  expect_key_wait();
  term.send_keys("z");
  answer("e");
  expect_old_title_back();
}

// The signals that end the run put the old title back and leave no line.
TEST_F(OwnLineTmuxTest, EndingSignalsPutTheOldTitleBack) {
  struct ending {
    const char* how;   // "C-c" typed, else the signal sent
    const char* exit;  // what the shell says of tov's end
  };
  for (const ending& c : {ending{"C-c", "exit=130"}, ending{"TERM", "exit=143"}, ending{"HUP", "exit=129"}}) {
    SCOPED_TRACE(c.how);
    start("0000", 30);
    term.send_keys("6");
    expect_key_wait();
    expect_named(line_b);
    if (std::string(c.how) == "C-c") term.send_keys("C-c");
    else signal(c.how);
    ASSERT_TRUE(wait([&](const std::string& s) { return has(s, c.exit); })) << shown;
    EXPECT_TRUE(wait_title(old_title)) << title();
    EXPECT_FALSE(has(term.screen(), "TOV: ")) << term.screen();
  }
}

// A fatal error ends the run with the old title back too: the page that the
// editor cannot save (a read-only page file) ends the run with exit code 1.
TEST_F(OwnLineTmuxTest, AFatalErrorPutsTheOldTitleBack) {
  start("0000", 30);
  chmod((dir + "/data/CPDIR.P0").c_str(), 0444);
  term.send_keys("6");
  expect_key_wait();
  expect_named(line_b);
  term.send_keys("z");
  answer("pe");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "ページ編集"); })) << shown;
  term.send_keys("5");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "exit=1"); })) << shown;
  EXPECT_TRUE(has(shown, "end ファイルが読み込めません！")) << shown;
  EXPECT_TRUE(wait_title(old_title)) << title();
  EXPECT_FALSE(has(term.screen(), "TOV: ")) << term.screen();
}

}  // namespace
}  // namespace tov::testing
