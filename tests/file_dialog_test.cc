// Tests of the file dialog: the typed line and what it leads to, each
// command, the copy with its rename loop and failures, graphic mode, and
// the state and name left in the entry.
#include "handling/file_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/catalogue.h"
#include "machine/dos/dos_streams.h"
#include "machine/system/fault_injection.h"
#include "tests/support/test_machine.h"
#include "machine/pc98/display_state.h"
#include "platform/graphics.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/escaped.h"
#include "tests/support/file_bytes.h"
#include "tests/support/machine_fixture.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::names_in;

// How often text occurs in printed.
int occurrences(const std::string& printed, const std::string& text) {
  // The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  int n = 0;
  for (std::size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1)) ++n;
  return n;
}

// The progress line of a copy.
std::string progress_line(const std::string& source, const std::string& target) {
  // Ends with a blank because the marks of the copied data follow on the same line: the 1500 bytes
  // of A.PIC give two \xA1 marks, the 2100 of the alias tests three.
  return "[ " + source + " ] >>> [ " + target + " ] ";
}

// Gives each test a two-row viewer table, a catalogue whose entry 0 is A.PIC, and a real directory
// tree to copy into. The viewers are a script that logs its arguments, so a test can tell whether
// and how a viewer ran. Keys are queued before the dialog starts; what it printed, the files on
// disk and the entry's state are checked afterwards.
class FileDialogTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Armed faults live outside the fixture object, so they are cleared before and after each
    // test; one left over would strike a later test.
    machine::clear_faults();
    views = dir + "/views.txt";
    std::string script = dir + "/view.sh";
    // Each run of the viewer appends one line with every argument in its own brackets, such as
    // [-v][B.JPG]. "$@" is quoted so that an argument holding blanks stays one argument.
    write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + views + "'\necho >> '" +
                           views + "'\n");
    // The script is started as a program, so it needs the execute bits.
    fs::permissions(script, fs::perms(0755));
    // Row 0 has no options and row 1 has -v, which makes the logged line show the row that was
    // used. An entry not yet shown carries its row number as its state.
    std::snprintf(table[0].D, sizeof table[0].D, "%s", script.c_str());
    std::snprintf(table[0].type, sizeof table[0].type, "PIC");
    std::snprintf(table[1].D, sizeof table[1].D, "%s", script.c_str());
    std::snprintf(table[1].O1, sizeof table[1].O1, "-v");
    std::snprintf(table[1].type, sizeof table[1].type, "JPG");
    viewer_count = 2;
    write_file("A.PIC", source_bytes);
    catalogue[0] = {"A.PIC", 0};
    // The page files CPDIR.Pn are looked up and saved under this directory. The slash at the end
    // belongs to it, since names are appended directly.
    std::snprintf(base_dir, sizeof base_dir, "%s/data/", dir.c_str());
    make_dir("data");
    // With 1 the dialog does not wait for a key after the viewer. Tests that set 0 must type one
    // more key first, the leading z in "zm\r".
    stop_check = 1;
  }
  void TearDown() override {
    machine::clear_faults();
    MachineTest::TearDown();
  }

  // Makes the current page hold these lines, creating their directories.
  void set_page(const std::vector<std::string>& lines, bool create = true) {
    // The count and the lines must change together, as the dialog accepts only numbers below
    // dest_count. The number of lines is not checked here and must not exceed dest_page_lines.
    dest_count = static_cast<int16_t>(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      std::snprintf(page[k], sizeof page[k], "%s", lines[k].c_str());
      // Pass create as false for lines that are only displayed or whose directory has to be
      // absent.
      if (create) make_dir(lines[k]);
    }
  }

  // The page d0/ .. d<n-1>/.
  void numbered_page(int n) {
    std::vector<std::string> lines;
    // The slash is part of the line: a target path is the line and the file name joined, "d2/" and
    // "A.PIC" giving d2/A.PIC.
    for (int k = 0; k < n; ++k) lines.push_back("d" + std::to_string(k) + "/");
    set_page(lines);
  }

  // Runs the dialog for entry index with its state, after the given keys.
  std::string dialog(const std::string& typed, int16_t index = 0) {
    // All keys are queued before the dialog starts, so typed must answer every prompt and key wait
    // on the way, in order. The entry's present state is handed over, so a second call continues
    // from what the first one left.
    keys(typed);
    return run([&] { file_dialog(table, catalogue, page, index, catalogue[index].state); });
  }

  // The log grows through the whole test and is empty as long as no viewer ran. One line after
  // several prompts therefore proves that the viewer was not started again.
  std::string viewed() const { return exists(views) ? read_file(views) : ""; }

  gload_entry table[viewer_table_records] = {};
  file_entry catalogue[4] = {};
  dest_line page[dest_page_lines] = {};
  std::string views;
  const std::string source_bytes = std::string(1500, 'p');
  // Counting this text tells how often the dialog came back to its prompt.
  const std::string prompt = cp932("転送先のディレクトリー番号を入力して下さい。 ");
  const std::string press_key = cp932("なにか押して下さい。\n");
  // Nothing is printed between the end of a typed line and the next screen.
  const std::string silent_redraw = "\x1b[>5h\n\x1b[>1h";
};

// Blanks before and between digits are dropped, so "1 2" is 12 and "05" is 5. A command letter
// wins over digits on either side: "n12" and "1n" both mean n, and "3D" deletes the file instead
// of copying it to d3/. Any other letter spoils the line, as in "12x".
TEST_F(FileDialogTest, TypedLineChoosesTheDestinationOrACommand) {
  struct parse_case {
    const char* typed;
    int destination;  // where A.PIC is copied, -1 for nowhere
    int16_t state;
    // delete_after_copy is not set in this test, so only the d command takes the source away.
    bool source_kept;
    // One for the first prompt and one more for each refused line; the "n\r" after a refused line
    // then ends the dialog.
    int prompts;
  };
  const parse_case cases[] = {
      {"1 2\r", 12, 20, true, 1},
      {"05\r", 5, 20, true, 1},
      {"\t7\r", 7, 20, true, 1},
      {"0\r", 0, 20, true, 1},
      {" 1 \r", 1, 20, true, 1},
      {"3D\r", -1, 90, false, 1},
      {"3d\r", -1, 90, false, 1},
      {"12x\rn\r", -1, 20, true, 2},
      {"\rn\r", -1, 20, true, 2},
      {"   \rn\r", -1, 20, true, 2},
      {"13\rn\r", -1, 20, true, 2},
      {"999\rn\r", -1, 20, true, 2},
      {"-1\rn\r", -1, 20, true, 2},
      {"n12\r", -1, 20, true, 1},
      {"1n\r", -1, 20, true, 1},
      {"N\r", -1, 20, true, 1},
  };
  // Thirteen lines make 12 the last valid number and 13 the first refused one.
  numbered_page(13);
  for (const parse_case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case starts afresh: the d cases remove A.PIC, and a copy left in a destination would
    // bring up the rename prompt.
    write_file("A.PIC", source_bytes);
    for (int k = 0; k < 13; ++k) fs::remove(dir + "/d" + std::to_string(k) + "/A.PIC");
    catalogue[0] = {"A.PIC", 0};
    std::string printed = dialog(c.typed);
    EXPECT_EQ(occurrences(printed, prompt), c.prompts);
    // A refused line gets no message, just a new screen with the prompt.
    if (c.prompts > 1) {
      EXPECT_NE(printed.find(silent_redraw), std::string::npos);
    }
    // All destinations are looked at, so a copy in the wrong directory is noticed. With -1 no k
    // matches and every directory must be without the file.
    for (int k = 0; k < 13; ++k) {
      std::string target = "d" + std::to_string(k) + "/A.PIC";
      EXPECT_EQ(exists(target), k == c.destination) << target;
      if (k == c.destination) {
        EXPECT_EQ(read_file(target), source_bytes);
        EXPECT_NE(printed.find(progress_line("A.PIC", target) + "\xA1\xA1\n"), std::string::npos);
      }
    }
    EXPECT_EQ(catalogue[0].state, c.state);
    EXPECT_EQ(exists("A.PIC"), c.source_kept);
    EXPECT_STREQ(catalogue[0].name, "A.PIC");
  }
}

TEST_F(FileDialogTest, PromptShowsTheListAndTheFileName) {
  // The lines are not created, as the first is a DOS path and the test only looks at the display.
  set_page({"A:\\PIC\\", "d1/"}, false);
  std::string printed = dialog("n\r");
  EXPECT_NE(printed.find("  [  0 ] : [ A:\\PIC\\ ]\n  [  1 ] : [ d1/ ]\n\n   [        A.PIC ] " + prompt),
            std::string::npos);
  EXPECT_EQ(row(2), "  [  0 ] : [ A:\\PIC\\ ]");
  EXPECT_EQ(row(3), "  [  1 ] : [ d1/ ]");
  // The name is right-aligned in 12 columns: seven blanks and A.PIC, after the one blank that
  // follows the bracket. The 19 characters end at the closing bracket, ahead of the prompt on the
  // same row.
  EXPECT_EQ(row(5).substr(0, 19), "   [        A.PIC ]");
  EXPECT_EQ(viewed(), "[A.PIC]\n");
}

TEST_F(FileDialogTest, EmptyPageShowsOnlyTheHeaderAndRefusesEveryNumber) {
  // With no lines even 0 is out of range, so it is refused like any other number. The file name
  // moves up to row 3, from row 5 with two lines listed.
  dest_count = 0;
  std::string printed = dialog("0\rn\r");
  EXPECT_EQ(occurrences(printed, prompt), 2);
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3).substr(0, 19), "   [        A.PIC ]");
}

TEST_F(FileDialogTest, CopyWithRemovalMovesTheFile) {
  numbered_page(3);
  // Turns the copy into a move: the entry ends in the same state as after a delete.
  delete_after_copy = 1;
  std::string printed = dialog("2\r");
  EXPECT_EQ(read_file("d2/A.PIC"), source_bytes);
  EXPECT_FALSE(exists("A.PIC"));
  EXPECT_EQ(catalogue[0].state, state_removed);
  EXPECT_EQ(occurrences(printed, press_key), 0);  // no wait after a copy
}

TEST_F(FileDialogTest, ViewerOfTheEntryRunsWithItsOptions) {
  write_file("B.JPG", "jpeg");
  // State 1 selects row 1 of the table, hence the -v in the log. Once shown, the state is 20 plus
  // the row, here 21.
  catalogue[1] = {"B.JPG", 1};
  dialog("n\r", 1);
  EXPECT_EQ(viewed(), "[-v][B.JPG]\n");
  EXPECT_EQ(catalogue[1].state, 21);
}

TEST_F(FileDialogTest, ShownEntryIsShownAgainAndKeepsItsState) {
  // 20 means row 0, already shown. The row is recovered from it to run the viewer again, and 20 is
  // not added a second time.
  catalogue[0].state = 20;
  dialog("n\r");
  EXPECT_EQ(viewed(), "[A.PIC]\n");
  EXPECT_EQ(catalogue[0].state, 20);
}

TEST_F(FileDialogTest, GoneEntryOnlyClearsTheScreen) {
  // Puts text on the screen first, so that the blank screen at the end proves a clear.
  run([] {
    setup_video();  // the text clear acts in the mode the run sets at start
    std::printf("left over");
  });
  catalogue[0].state = 90;
  // No keys are queued: the dialog has to return without a prompt or a key wait.
  dialog("");
  EXPECT_EQ(viewed(), "");
  EXPECT_EQ(catalogue[0].state, 90);
  EXPECT_EQ(screen(), std::string(24, '\n'));
}

TEST_F(FileDialogTest, DeleteOfAReadOnlyFileFailsAndKeepsIt) {
  numbered_page(1);
  // The file system alone would let a read-only file be removed from a writable directory, so the
  // refusal has to come from the program. The mode must also be unchanged afterwards.
  fs::permissions(dir + "/A.PIC", fs::perms(0444));
  delete_after_copy = 1;
  // d fails, z answers the wait after the message, and n ends the dialog at the second prompt.
  std::string printed = dialog("d\rzn\r");
  EXPECT_NE(printed.find(cp932("\x1b[>5h\nファイルが削除できません\n\x1b[>1h")), std::string::npos);
  EXPECT_TRUE(exists("A.PIC"));
  EXPECT_EQ(fs::status(dir + "/A.PIC").permissions(), fs::perms(0444));
  EXPECT_EQ(catalogue[0].state, 20);
  EXPECT_EQ(occurrences(printed, prompt), 2);
}

TEST_F(FileDialogTest, HelpAndTheHelpKeyShowTheHelpScreen) {
  // \x1bOP is what a terminal sends for F1. It acts at once, without RETURN; the x then leaves the
  // help screen and "n\r" answers the second prompt.
  for (const char* typed : {"h\rxn\r", "H\rxn\r", "\x1bOPxn\r"}) {
    SCOPED_TRACE(typed);
    std::string printed = dialog(typed);
    EXPECT_EQ(occurrences(printed, cp932(": ファイルの削除\n")), 1);
    EXPECT_EQ(occurrences(printed, prompt), 2);
    EXPECT_EQ(catalogue[0].state, 20);
  }
}

TEST_F(FileDialogTest, EndCommandsEndTheRun) {
  for (const char* typed : {"e\r", "E\r", "q\r", "Q\r"}) {
    SCOPED_TRACE(typed);
    rebuild({});
    keys(typed);
    // These commands end the process with exit code 0, so each runs in a child process; otherwise
    // the whole test program would end here.
    EXPECT_EXIT(
        {
          machine::capture_begin();  // the farewell stays off the test's own output
          file_dialog(table, catalogue, page, 0, 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(FileDialogTest, ModeSettingsLeadBackToThePromptWithoutViewingAgain) {
  stop_check = 0;
  // z answers the wait after the viewer, m opens the settings, 6 leaves them without RETURN, and n
  // ends the dialog. Coming back adds neither a key wait nor a viewer run.
  std::string printed = dialog("zm\r6n\r");
  EXPECT_EQ(viewed(), "[A.PIC]\n");
  EXPECT_EQ(occurrences(printed, press_key), 1);
  EXPECT_EQ(occurrences(printed, prompt), 2);
  EXPECT_EQ(occurrences(printed, cp932("モードの設定")), 1);
}

TEST_F(FileDialogTest, ModeSettingsTurningGraphicModeOnEndTheDialog) {
  stop_check = 0;
  // The same path as above, with 3 pressed before 6. Graphic mode is then on, so no second prompt
  // follows and the entry simply counts as shown.
  std::string printed = dialog("zm\r36");
  EXPECT_EQ(graphic_mode, 1);
  EXPECT_EQ(occurrences(printed, prompt), 1);
  EXPECT_EQ(catalogue[0].state, 20);
}

TEST_F(FileDialogTest, ShowAgainWaitsForAKeyWithoutRunningTheViewer) {
  stop_check = 0;
  // The first z answers the wait after the viewer, the second the wait after r. The single line in
  // the log shows that r displays the picture that is still there.
  std::string printed = dialog("zr\rzn\r");
  EXPECT_EQ(viewed(), "[A.PIC]\n");
  EXPECT_EQ(occurrences(printed, press_key), 2);
  EXPECT_EQ(occurrences(printed, prompt), 2);
  // The display has to be off again once the prompt is back.
  EXPECT_EQ(machine::display().graphics_display_on, 0);
}

TEST_F(FileDialogTest, ShowAgainWithoutStopCheckGoesStraightBackToThePrompt) {
  // With stop_check at 1 there is no wait after r either, so the next key already belongs to the
  // second prompt.
  std::string printed = dialog("r\rn\r");
  EXPECT_EQ(occurrences(printed, press_key), 0);
  EXPECT_EQ(occurrences(printed, prompt), 2);
  EXPECT_EQ(viewed(), "[A.PIC]\n");
}

// With stop_check at 1 the dialog passes on without reading a key. At 0 it waits for one key, and
// only p or P leads to the prompt; any other leaves the file as shown and untouched.
TEST_F(FileDialogTest, GraphicModeReachesThePromptOnlyWithP) {
  struct graphic_case {
    int16_t stop;
    const char* typed;
    int prompts;
  };
  const graphic_case cases[] = {
      {1, "", 0},
      {0, "x", 0},
      {0, "\r", 0},
      {0, "pn\r", 1},
      {0, "Pn\r", 1},
  };
  graphic_mode = 1;
  for (const graphic_case& c : cases) {
    SCOPED_TRACE(c.typed);
    stop_check = c.stop;
    // Back to row 0, not yet shown, since the previous round left 20.
    catalogue[0].state = 0;
    std::string printed = dialog(c.typed);
    EXPECT_EQ(occurrences(printed, prompt), c.prompts);
    EXPECT_EQ(occurrences(printed, press_key), c.stop == 0 ? 1 : 0);
    EXPECT_EQ(catalogue[0].state, 20);
    EXPECT_TRUE(exists("A.PIC"));
  }
}

TEST_F(FileDialogTest, GraphicModeShowAgainLetsTheNextKeyDecide) {
  graphic_mode = 1;
  stop_check = 0;
  // p reaches the prompt, r shows the picture again, and x, being neither p nor P, ends the dialog
  // with the picture still on.
  std::string printed = dialog("pr\rx");
  EXPECT_EQ(occurrences(printed, prompt), 1);
  EXPECT_EQ(machine::display().graphics_display_on, 1);  // shown again, and left so
  EXPECT_EQ(viewed(), "[A.PIC]\n");

  // Here p follows the second showing, so the prompt returns and the graphics go off again.
  printed = dialog("pr\rpn\r");
  EXPECT_EQ(occurrences(printed, prompt), 2);
  EXPECT_EQ(machine::display().graphics_display_on, 0);
}

TEST_F(FileDialogTest, PageCommandSwitchesThePageShownAtOnce) {
  numbered_page(2);
  // The page command keeps the name and changes the digit at its end, so P0 has to be in place
  // before p1 is typed.
  std::snprintf(dest_name, sizeof dest_name, "CPDIR.P0");
  write_file("data/CPDIR.P1", "p1a/\r\np1b/\r\n");
  make_dir("p1a");
  make_dir("p1b");
  // The second 1 is read against the new page and means p1b/, not d1/. The CR LF at the line ends
  // must not become part of the path, or the copy would miss its directory.
  std::string printed = dialog("p1\r1\r");
  EXPECT_EQ(dest_count, 2);
  EXPECT_STREQ(dest_name, "CPDIR.P1");
  EXPECT_EQ(read_file("p1b/A.PIC"), source_bytes);
  EXPECT_FALSE(exists("d1/A.PIC"));
  EXPECT_NE(printed.find("  [  0 ] : [ p1a/ ]\n  [  1 ] : [ p1b/ ]\n"), std::string::npos);
  EXPECT_EQ(row(2), "  [  0 ] : [ p1a/ ]");
}

TEST_F(FileDialogTest, PageCommandWithEOpensTheEditor) {
  numbered_page(1);
  std::snprintf(dest_name, sizeof dest_name, "CPDIR.P0");
  // 5 leaves the page editor. The file did not exist before, so its content comes from the
  // editor's save: each line with CR LF.
  std::string printed = dialog("pe\r5n\r");
  EXPECT_EQ(occurrences(printed, cp932("ページ編集")), 1);
  EXPECT_EQ(occurrences(printed, prompt), 2);
  EXPECT_EQ(read_file("data/CPDIR.P0"), "d0/\r\n");
}

// Graphic mode since the start: no page was loaded, so PE opens no editor
// (whose save would end the run and lose what was typed). The message waits
// for a key and the dialog goes on: here the next file is taken.
TEST_F(FileDialogTest, PageCommandWithEAndNoPageLoadedLeavesTheRunGoingOn) {
  graphic_mode = 1;
  stop_check = 0;
  // The first p answers the key wait of graphic mode, "pe\r" is the command, z answers the
  // message, and n ends the dialog at the second prompt.
  std::string printed = dialog("ppe\rz" "n\r");
  EXPECT_EQ(occurrences(printed, cp932("ページ編集")), 0);
  EXPECT_EQ(occurrences(printed, cp932("ページが読み込まれていません。")), 1);
  EXPECT_EQ(occurrences(printed, prompt), 2);
  EXPECT_EQ(catalogue[0].state, 20);
  EXPECT_TRUE(exists("A.PIC"));
  EXPECT_TRUE(fs::is_empty(dir + "/data"));
}

TEST_F(FileDialogTest, ExistingTargetAsksForAnotherNameUntilTheCopyIsDone) {
  numbered_page(1);
  write_file("d0/A.PIC", "old A");
  write_file("d0/B.PIC", "old B");
  delete_after_copy = 1;
  // 0 collides with d0/A.PIC, then B.PIC collides as well, and C.PIC is free. Each message names
  // the name just refused.
  std::string printed = dialog("0\rB.PIC\rC.PIC\r");
  EXPECT_NE(printed.find(cp932("同じ名前のファイルが有ります。[A.PIC]\n名前を変更して下さい。\n")), std::string::npos);
  EXPECT_NE(printed.find(cp932("同じ名前のファイルが有ります。[B.PIC]\n")), std::string::npos);
  EXPECT_NE(printed.find(progress_line("A.PIC", "d0/C.PIC") + "\xA1\xA1\n"), std::string::npos);
  EXPECT_EQ(read_file("d0/A.PIC"), "old A");
  EXPECT_EQ(read_file("d0/B.PIC"), "old B");
  EXPECT_EQ(read_file("d0/C.PIC"), source_bytes);
  EXPECT_FALSE(exists("A.PIC"));
  EXPECT_EQ(catalogue[0].state, state_removed);
  // The new name applies to the target alone; the entry keeps the name it was catalogued under.
  EXPECT_STREQ(catalogue[0].name, "A.PIC");
}

// RETURN alone at the rename prompt, or Esc then RETURN: the empty name
// makes the target the destination directory itself, which cannot be
// written as a file. The copy fails as designed: its message, a key wait,
// the file stays (also in move mode) and the dialog is done. This is the
// way out of the rename prompt.
TEST_F(FileDialogTest, RenameToNothingFailsTheCopyAndEndsTheDialog) {
  // Esc and Tab before RETURN both leave the name empty, the same as RETURN alone.
  const char* answers[] = {"\r", "\x1b\r", "\t\r"};
  numbered_page(1);
  delete_after_copy = 1;
  for (const char* answer : answers) {
    SCOPED_TRACE(testing::escaped(answer));
    write_file("d0/A.PIC", "old A");
    // Only the state needs resetting, as the failed copy leaves the source in place.
    catalogue[0].state = 0;
    std::string printed = dialog(std::string("0\r") + answer + "z");
    EXPECT_NE(printed.find(cp932("同じ名前のファイルが有ります。[A.PIC]\n名前を変更して下さい。\n")), std::string::npos);
    EXPECT_NE(printed.find("\x1b[>5h\n" + progress_line("A.PIC", "d0/") +
                           cp932("\nファイルが書き込めません！ [File 02]\nなにか押して下さい。\n")),
              std::string::npos);
    // The key request is the last thing printed: after the z the dialog returns without drawing
    // another prompt.
    EXPECT_EQ(printed.substr(printed.size() - press_key.size()), press_key);
    EXPECT_EQ(occurrences(printed, cp932("名前を変更して下さい。")), 1);
    EXPECT_EQ(names_in(dir + "/d0"), "A.PIC ");
    EXPECT_EQ(read_file("d0/A.PIC"), "old A");
    EXPECT_EQ(read_file("A.PIC"), source_bytes);
    EXPECT_EQ(catalogue[0].state, 20);
    EXPECT_STREQ(catalogue[0].name, "A.PIC");
  }
}

TEST_F(FileDialogTest, HelpKeyAtTheRenamePromptGivesTheNameH) {
  numbered_page(1);
  write_file("d0/A.PIC", "old A");
  // The key sequence carries no RETURN, yet it completes the line: it counts as H and RETURN typed
  // together, so H becomes the target's name.
  dialog("0\r\x1bOP");
  EXPECT_EQ(read_file("d0/H"), source_bytes);
  EXPECT_STREQ(catalogue[0].name, "A.PIC");
}

TEST_F(FileDialogTest, FailedCopyWaitsAndKeepsTheSource) {
  // The directory is not created, so the target cannot be opened. Move mode is on to show that a
  // failed copy never costs the source.
  set_page({"missing/"}, false);
  delete_after_copy = 1;
  std::string printed = dialog("0\rz");
  EXPECT_NE(printed.find(cp932("\nファイルが書き込めません！ [File 02]\nなにか押して下さい。\n")), std::string::npos);
  EXPECT_TRUE(exists("A.PIC"));
  EXPECT_EQ(catalogue[0].state, 20);
  EXPECT_STREQ(catalogue[0].name, "A.PIC");
}

TEST_F(FileDialogTest, CopyNotFlushedToDiskKeepsTheSource) {
  // A write error may surface only at fsync or close, so the source may be removed only after all
  // three have succeeded.
  for (const char* kind : {"write", "fsync", "close"}) {
    SCOPED_TRACE(kind);
    numbered_page(1);
    // A target left by the previous round would lead to the rename prompt instead of the copy.
    fs::remove(dir + "/d0/A.PIC");
    catalogue[0] = {"A.PIC", 0};
    delete_after_copy = 1;
    machine::clear_faults();
    // EIO rather than EINTR: an interrupted call is simply made again and would not fail the copy.
    machine::inject_fault(kind, 1, EIO);
    std::string printed = dialog("0\rz");
    machine::clear_faults();
    EXPECT_NE(printed.find(cp932("\n書込に失敗しました。 [fl_copy]\nなにか押して下さい。\n")), std::string::npos);
    EXPECT_EQ(read_file("A.PIC"), source_bytes);
    EXPECT_EQ(catalogue[0].state, 20);
  }
}

TEST_F(FileDialogTest, TargetPathLongerThanItsRoomIsRefusedAndNothingIsWritten) {
  // 76 characters of destination and the 5 of A.PIC fill the 81 exactly.
  std::string fits = std::string(75, 'f') + "/";
  // One character more than fits: 77 and the 5 of A.PIC make 82.
  std::string too_long = std::string(76, 'g') + "/";
  set_page({fits, too_long});
  delete_after_copy = 1;
  std::string printed = dialog("1\rz");
  EXPECT_NE(printed.find(cp932("\x1b[>5h\n\n転送先のパス名が長すぎます。（８１文字まで） [") + too_long +
                         "A.PIC]\n" + press_key),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir + "/" + too_long));
  EXPECT_EQ(read_file("A.PIC"), source_bytes);
  EXPECT_EQ(catalogue[0].state, 20);

  // A fresh entry for the second run, in which the path of exactly 81 characters must work and the
  // move goes through.
  catalogue[0] = {"A.PIC", 0};
  dialog("0\r");
  EXPECT_EQ(read_file(fits + "A.PIC"), source_bytes);
  EXPECT_FALSE(exists("A.PIC"));
}

TEST_F(FileDialogTest, RenamedTargetTooLongForItsRoomEndsAsAFailedCopy) {
  // 71 characters and A.PIC make 76, which fits and collides with the old file. With the 12 of
  // LONGNAME.PIC it is 83, so the length has to be checked again after a rename.
  std::string line = std::string(70, 'f') + "/";
  set_page({line});
  write_file(line + "A.PIC", "old");
  delete_after_copy = 1;
  std::string printed = dialog("0\rLONGNAME.PIC\rz");
  EXPECT_NE(printed.find(cp932("転送先のパス名が長すぎます。")), std::string::npos);
  EXPECT_FALSE(exists(line + "LONGNAME.PIC"));
  EXPECT_TRUE(exists("A.PIC"));
  EXPECT_STREQ(catalogue[0].name, "A.PIC");
}

// A picture under a long name, catalogued by the directory search as
// IMG_20~1.JPG, entry 1 (after A.PIC).
class FileDialogAliasTest : public FileDialogTest {
 protected:
  void SetUp() override {
    FileDialogTest::SetUp();
    write_file(long_name, camera_bytes);
    // Replaces the entry the base fixture made by hand: the link from alias to long name comes
    // from this search, so the alias must not be written into the catalogue directly.
    build_catalogue("*.*", table, viewer_count, catalogue);
    // The tests address the picture as entry 1. A failure here stops the test before its body
    // runs.
    ASSERT_EQ(file_count, 2);
    ASSERT_STREQ(catalogue[1].name, "IMG_20~1.JPG");
    numbered_page(1);
    delete_after_copy = 1;
  }

  const std::string long_name = "IMG_20240101_123456.jpg";
  const std::string camera_bytes = std::string(2100, 'c');
};

// The screen keeps to the alias, while the viewer, the new file and the removal all use the long
// name.
TEST_F(FileDialogAliasTest, MovedUnderItsOwnName) {
  std::string printed = dialog("0\r", 1);
  EXPECT_EQ(viewed(), "[-v][" + long_name + "]\n");  // the viewer opens the real file
  EXPECT_NE(printed.find("   [ IMG_20~1.JPG ] "), std::string::npos);
  EXPECT_NE(printed.find(progress_line("IMG_20~1.JPG", "d0/IMG_20~1.JPG") + "\xA1\xA1\xA1\n"), std::string::npos);
  EXPECT_EQ(names_in(dir + "/d0"), long_name + " ");
  EXPECT_EQ(read_file("d0/" + long_name), camera_bytes);
  EXPECT_FALSE(exists(long_name));
  EXPECT_EQ(catalogue[1].state, state_removed);
}

TEST_F(FileDialogAliasTest, LongNameInTheDestinationAsksForAnotherName) {
  // The alias itself is not in d0/, but the file would arrive there under its long name, so that
  // is the name that collides.
  write_file("d0/" + long_name, "an older picture");
  std::string printed = dialog("0\rNEW.JPG\r", 1);
  EXPECT_NE(printed.find(cp932("同じ名前のファイルが有ります。[IMG_20~1.JPG]\n名前を変更して下さい。\n")),
            std::string::npos);
  EXPECT_NE(printed.find(progress_line("IMG_20~1.JPG", "d0/NEW.JPG") + "\xA1\xA1\xA1\n"), std::string::npos);
  EXPECT_EQ(read_file("d0/" + long_name), "an older picture");
  EXPECT_EQ(read_file("d0/NEW.JPG"), camera_bytes);
  EXPECT_EQ(names_in(dir + "/d0"), long_name + " NEW.JPG ");
  EXPECT_FALSE(exists(long_name));  // removed under its long name
  EXPECT_EQ(catalogue[1].state, state_removed);
  EXPECT_STREQ(catalogue[1].name, "IMG_20~1.JPG");
}

TEST_F(FileDialogAliasTest, LongNameReplacedBeforeItsRemovalIsKept) {
  // Runs after the copy and before the source is removed. The rename puts a different file under
  // the same name, so removing by name alone would destroy a picture that was never copied.
  machine::inject_hook("recheck", 1, [] {
    std::FILE* f = std::fopen("IMG_20240101_123456.jpg.new", "wb");
    std::fputs("a newer picture", f);
    std::fclose(f);
    std::rename("IMG_20240101_123456.jpg.new", "IMG_20240101_123456.jpg");
  });
  std::string printed = dialog("0\rz", 1);
  EXPECT_NE(printed.find(cp932("転送中に元のファイルが変わりました。元のファイルは消さずに残します。\n") + press_key),
            std::string::npos);
  EXPECT_EQ(read_file(long_name), "a newer picture");
  // The copy holds the earlier picture and stays, so both pictures survive.
  EXPECT_EQ(read_file("d0/" + long_name), camera_bytes);
  EXPECT_EQ(catalogue[1].state, 21);
}

// A deletion must hit the catalogued file or nothing. If that file is gone, a name differing only
// in case is another file and has to stay. The cases need a file system that tells upper from
// lower case.
TEST_F(FileDialogAliasTest, DeleteTakesTheCataloguedEntryNeverAnotherCase) {
  struct delete_case {
    const char* name;
    int16_t index;
    const char* renamed_from;  // renamed after the catalogue was made (nullptr: nothing)
    const char* renamed_to;
    bool deleted;
    const char* listing;  // the current directory's picture names afterwards
  };
  const delete_case cases[] = {
      {"an alias: its long name", 1, nullptr, nullptr, true, "A.PIC "},
      {"a DOS name", 0, nullptr, nullptr, true, "IMG_20240101_123456.jpg "},
      {"a DOS name gone, its twin in other case", 0, "A.PIC", "a.pic", false,
       "a.pic IMG_20240101_123456.jpg "},
      {"a long name gone, its twin in other case", 1, "IMG_20240101_123456.jpg", "img_20240101_123456.JPG", false,
       "A.PIC img_20240101_123456.JPG "},
  };
  for (const delete_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the twins of earlier rounds, then restores both pictures and both states, so each
    // case starts from the same directory.
    for (const char* n : {"a.pic", "img_20240101_123456.JPG"}) fs::remove(dir + "/" + n);
    write_file("A.PIC", source_bytes);
    write_file(long_name, camera_bytes);
    catalogue[0].state = 0;
    catalogue[1].state = 1;
    if (c.renamed_from) fs::rename(dir + "/" + c.renamed_from, dir + "/" + c.renamed_to);
    // A failed deletion needs two more answers: z for the wait after the message and n for the
    // prompt that returns.
    std::string printed = dialog(c.deleted ? "d\r" : "d\rzn\r", c.index);
    EXPECT_EQ(catalogue[c.index].state, c.deleted ? state_removed : state_shown + c.index);
    EXPECT_EQ(printed.find(cp932("ファイルが削除できません\n")) != std::string::npos, !c.deleted);
    std::string pictures;
    // Names are collected in this fixed order, which the listings in the table have to follow.
    for (const std::string& n : {std::string("A.PIC"), std::string("a.pic"), long_name,
                                 std::string("img_20240101_123456.JPG")})
      if (exists(n)) pictures += n + " ";
    EXPECT_EQ(pictures, c.listing);
  }
}

}  // namespace
}  // namespace tov
