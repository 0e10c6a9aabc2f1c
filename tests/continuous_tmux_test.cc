// A whole continuous run of the built tov in a real terminal: tmux (80 x
// 25, a private server) runs it from a shell over a directory of four
// files, keys are sent with send-keys, and after every key the test waits
// for the screen it must bring and checks what that screen shows: the
// start-up settings screen, the key wait after each view, the destination
// list with its bars and the prompt, the settings screen reached with M.
// One file is copied, one moved (removal turned on with M), one kept with
// N, and E ends the run at the fourth. At the end the farewell line, the
// exit code, the terminal's settings (as before the run, typed text echoed)
// and every file on disk are checked. A second run goes over names as
// cameras, phones and users give them (with an ESC and a line end among
// them): each is shown as its alias, none of its bytes reaches the terminal,
// and each file is moved under its own name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pane_cells.h"
#include "tests/support/tov_in_tmux.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;

class ContinuousTmuxTest : public TovInTmux {
 protected:
  ContinuousTmuxTest() : TovInTmux("continuous") {}

  void SetUp() override {
    TovInTmux::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    write_recording_viewer();
    write_destinations("abc");
    for (char letter = 'A'; letter <= 'D'; ++letter)
      write(dir + "/pics/" + letter + ".PIC", picture(letter));
  }

  // Distinct contents of a few 1024-byte blocks for each file.
  static std::string picture(char letter) {
    return std::string(1500 + 900 * (letter - 'A'), letter) + "\r\n\x1a" + letter;
  }

  // Waits for the key wait after a view: that line alone at the top, no
  // other screen left under it.
  bool wait_key_wait() { return wait(key_wait_alone); }

  // Waits for the destination prompt of file name and checks the whole
  // list: the bars and their colours, the numbered lines, the name and the
  // empty answer field.
  void expect_destination_list(const std::string& name) {
    ASSERT_TRUE(wait([&](const std::string& s) {
      return has(s, dest_prompt) && has(s, "[" + std::string(13 - name.size(), ' ') + name + " ]");
    })) << shown;
    std::vector<std::string> rows = rows_of(shown);
    ASSERT_GE(rows.size(), 7u) << shown;
    EXPECT_EQ(rows[0],
              "[ CPDIR.P0 ]                     TOV.EXE             Ver 3.00                  .");
    EXPECT_EQ(rows[1], "   番号 ：             ［　転送先のディレクトリー ］                           .");
    EXPECT_EQ(rows[2], "  [  0 ] : [ " + dir + "/out/a/ ]");
    EXPECT_EQ(rows[3], "  [  1 ] : [ " + dir + "/out/b/ ]");
    EXPECT_EQ(rows[4], "  [  2 ] : [ " + dir + "/out/c/ ]");
    EXPECT_EQ(rows[5], "");
    EXPECT_EQ(rows[6], "   [" + std::string(13 - name.size(), ' ') + name + " ] " + dest_prompt +
                           " [   ]");
    for (size_t r = 7; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << "row " << r;

    // The bars: the page-name box in white reverse, the rest of the title
    // bar in cyan, the destination header in green, to column 80.
    std::vector<std::vector<pane_cell>> cells = pane_cells(term.screen(true));
    ASSERT_GE(cells.size(), 3u);
    for (int c = 0; c < 80; ++c) {
      SCOPED_TRACE("column " + std::to_string(c));
      EXPECT_EQ(cells[0][c].bg, c < 12 ? 7 : 6);
      EXPECT_EQ(cells[1][c].bg, 2);
    }
    // The list itself stands in white on black.
    EXPECT_EQ(cells[2][2].bg, 0);
    EXPECT_EQ(cells[2][2].fg, 7);
    // The cursor shown in the empty field.
    EXPECT_TRUE(wait_cursor("shown 66 6")) << cursor_seen;
  }
};

TEST_F(ContinuousTmuxTest, CopyMoveKeepAndEndLeaveTheFilesAndTheTerminalAsTheKeysSaid) {
  ASSERT_NO_FATAL_FAILURE(start_recorded_run());

  // The start-up settings screen, with the pattern; no page loaded yet.
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "変更したいモードの番号を入力して下さい。"); }))
      << shown;
  {
    std::vector<std::string> rows = rows_of(shown);
    ASSERT_GE(rows.size(), 13u) << shown;
    EXPECT_EQ(rows[0], "[          ]                     モードの設定                                  .");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "        ［１］　：　画面表示後のストップチェック          ［止める］");
    EXPECT_EQ(rows[3], "        ［２］　：　ファイルコピー後のファイルの削除処理  ［消さない］");
    EXPECT_EQ(rows[4], "        ［３］　：　グラフィックモード                    ［ＯＦＦ］");
    EXPECT_EQ(rows[5], "        ［４］　：　ファイル選択モード                    ［連続］");
    EXPECT_EQ(rows[6], "");
    EXPECT_EQ(rows[7], "        ［５］　：　検索ファイル名 ：　[ *.* ]");
    EXPECT_EQ(rows[8], "");
    EXPECT_EQ(rows[9], "        ［６］　：　モード設定画面より抜ける");
    EXPECT_EQ(rows[12], "変更したいモードの番号を入力して下さい。");
  }
  EXPECT_FALSE(exists("views.txt"));  // nothing is viewed before the screen is left

  // A: viewed, then the key wait; after it the destination list.
  // (Nothing has hidden the cursor yet: that is first done after a typed
  // answer, so the later key waits are checked for it.)
  term.send_keys("6");
  ASSERT_TRUE(wait_key_wait()) << shown;
  EXPECT_EQ(views(), "A.PIC\n");
  term.send_keys("z");
  expect_destination_list("A.PIC");
  // The typed digit stands in the field before RETURN.
  term.send_text("0");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, dest_prompt + " [0  ]"); })) << shown;
  EXPECT_TRUE(wait_cursor("shown 67 6")) << cursor_seen;
  term.send_keys("Enter");

  // A was copied to destination 0 and kept; B is viewed next.
  ASSERT_TRUE(wait_key_wait()) << shown;
  EXPECT_TRUE(wait_cursor("hidden")) << cursor_seen;
  EXPECT_EQ(views(), "A.PIC\nB.PIC\n");
  EXPECT_EQ(read("out/a/A.PIC"), picture('A'));
  EXPECT_EQ(read("pics/A.PIC"), picture('A'));

  // B: M opens the settings screen without the pattern; 2 turns removal on.
  term.send_keys("z");
  expect_destination_list("B.PIC");
  answer("m");
  ASSERT_TRUE(wait([](const std::string& s) {
    return has(s, "モードの設定") && has(s, "［消さない］") && has(s, "[ (null) ]");
  })) << shown;
  term.send_keys("2");
  ASSERT_TRUE(wait([](const std::string& s) {
    return has(s, "モードの設定") && has(s, "ファイルの削除処理  ［消す］");
  })) << shown;
  EXPECT_TRUE(wait_cursor("hidden")) << cursor_seen;
  // Leaving it comes back to the prompt at once: no view, no key wait.
  term.send_keys("6");
  expect_destination_list("B.PIC");
  EXPECT_EQ(views(), "A.PIC\nB.PIC\n");
  answer("1");

  // B was moved to destination 1; C is viewed next.
  ASSERT_TRUE(wait_key_wait()) << shown;
  EXPECT_TRUE(wait_cursor("hidden")) << cursor_seen;
  EXPECT_EQ(views(), "A.PIC\nB.PIC\nC.PIC\n");
  EXPECT_EQ(read("out/b/B.PIC"), picture('B'));
  EXPECT_FALSE(exists("pics/B.PIC"));

  // C: N goes on to D without touching C.
  term.send_keys("z");
  expect_destination_list("C.PIC");
  answer("n");
  ASSERT_TRUE(wait_key_wait()) << shown;
  EXPECT_TRUE(wait_cursor("hidden")) << cursor_seen;
  EXPECT_EQ(views(), "A.PIC\nB.PIC\nC.PIC\nD.PIC\n");

  // D: E ends the run with the farewell line and exit code 0.
  term.send_keys("z");
  expect_destination_list("D.PIC");
  answer("e");
  ASSERT_NO_FATAL_FAILURE(expect_farewell_and_terminal_given_back());

  // The files: A copied and kept, B moved, C and D untouched, nothing else
  // written; M's change of the removal flag is not saved.
  EXPECT_EQ(read("pics/A.PIC"), picture('A'));
  EXPECT_FALSE(exists("pics/B.PIC"));
  EXPECT_EQ(read("pics/C.PIC"), picture('C'));
  EXPECT_EQ(read("pics/D.PIC"), picture('D'));
  EXPECT_EQ(read("out/a/A.PIC"), picture('A'));
  EXPECT_EQ(read("out/b/B.PIC"), picture('B'));
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(dir + "/out"))
    written.push_back(entry.path().string().substr(dir.size() + 1));
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"out/a", "out/a/A.PIC", "out/b", "out/b/B.PIC",
                                               "out/c"}));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir + "/pics"))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"A.PIC", "C.PIC", "D.PIC"}));
  EXPECT_EQ(read("data/TOV_CNF.dat"), "0000");
  EXPECT_EQ(read("data/CPDIR.P0"),
            dir + "/out/a/\r\n" + dir + "/out/b/\r\n" + dir + "/out/c/\r\n");
}

class ContinuousTmuxRealNamesTest : public TovInTmux {
 protected:
  ContinuousTmuxRealNamesTest() : TovInTmux("real-names") {}

  void SetUp() override {
    TovInTmux::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string viewer = write_recording_viewer();
    write(dir + "/data/gload.dat", "JPG;" + viewer + "\r\n");
    write(dir + "/data/TOV_CNF.dat", "0100");  // stop, remove after copy, graphic off, continuous
    write_destinations("a");
    fs::create_directories(dir + "/out/a");
    for (const std::string& name : names) write(dir + "/pics/" + name, "bytes of " + name);
  }

  // The host names in byte order, and the names the prompt shows for them
  // (right-aligned in 13 columns).
  const std::vector<std::string> names = {"-rf.jpg", "IMG_20240101_123456.jpg", "esc\x1b[31mred.jpg",
                                          "new\nline.jpg", "写真 2024.jpg"};
  const std::vector<std::string> shown_as = {"      -rf.jpg", " IMG_20~1.JPG", " ESC__3~1.JPG", " NEW_LI~1.JPG",
                                             " 写真20~1.JPG"};
};

TEST_F(ContinuousTmuxRealNamesTest, NamesAreShownAsAliasesAndTheFilesMovedUnderTheirOwnNames) {
  ASSERT_NO_FATAL_FAILURE(start_recorded_run());
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "変更したいモードの番号を入力して下さい。"); }))
      << shown;
  term.send_keys("6");
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(shown_as[i]);
    ASSERT_TRUE(wait(key_wait_alone)) << shown;
    term.send_keys("z");
    const std::string field = "   [" + shown_as[i] + " ] ";
    ASSERT_TRUE(wait([&](const std::string& s) { return has(s, field + dest_prompt); })) << shown;
    // Nothing of a host name's control bytes: no red, no cut line.
    EXPECT_FALSE(has(shown, "red.jpg")) << shown;
    EXPECT_FALSE(has(shown, "line.jpg")) << shown;
    answer("0");
  }
  ASSERT_NO_FATAL_FAILURE(expect_farewell_and_terminal_given_back());
  for (const std::string& name : names) {
    EXPECT_FALSE(exists("pics/" + name)) << name;
    EXPECT_EQ(read("out/a/" + name), "bytes of " + name) << name;
  }
  EXPECT_EQ(views(), "./-rf.jpg\nIMG_20240101_123456.jpg\nesc\x1b[31mred.jpg\nnew\nline.jpg\n写真 2024.jpg\n");
}

}  // namespace
}  // namespace tov::testing
