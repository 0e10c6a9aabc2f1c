// Pictures on a real terminal: the built tov and tovload inside tmux (80 x
// 25, a private server), where pictures are drawn with block symbols in
// true colour. The screen is read back with capture-pane: the picture shows
// at the key wait after the viewer, is gone under the destination prompt,
// and comes back after R; the loader started from a shell shows its picture
// and waits for a key; a stop and continue draws it again; what an outside
// viewer drew stays until the next screen. An interrupt and a stop take the
// picture off the pane (the continue draws it again); with TMUX unset (ssh,
// sudo) tmux is still told, by TERM or by its version answer: the picture is
// drawn with symbols and the pane's title never becomes the kitty query.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/tov_in_tmux.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;

// Whether the key wait shows with a picture under it.
bool picture_at_key_wait(const std::string& s) { return has(s, key_wait) && has_blocks(s); }

// Whether the key wait shows again with the picture, the prompt gone.
bool picture_back_at_key_wait(const std::string& s) {
  return has(s, key_wait) && !has(s, "out/a/ ]") && has_blocks(s);
}

// Whether the destination prompt shows with no picture left.
bool prompt_without_picture(const std::string& s) { return has(s, "out/a/ ]") && !has_blocks(s); }

// Whether a pane read with its colours shows something of a picture: a
// block element, or a cell in true colour.
bool picture_cells(const std::string& with_colours) {
  return has_blocks(with_colours) || has(with_colours, ";2;");
}

class PicturesTmuxTest : public TovInTmux {
 protected:
  PicturesTmuxTest() : TovInTmux("pictures") {}

  void SetUp() override {
    TovInTmux::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::copy_file(std::string(TOV_SOURCE_DIR) + "/sample/files/SHAPES.GIF", dir + "/pics/SHAPES.GIF");
    write_destinations("a");
  }

  // Starts the session in the picture directory.
  void start(const std::string& environment) {
    ASSERT_TRUE(term.start(dir + "/pics", 80, 25, environment)) << term.screen();
  }

  // Starts tov on the data directory; its exit code is shown after it.
  void run_tov() {
    term.type_line(std::string(TOV_BUILD_DIR) + "/tov " + dir + "/data/; echo tov-exit=$?");
    ASSERT_TRUE(term.wait_for("モードの設定")) << term.screen();
    term.send_keys("6");  // leave the start-up settings screen
  }

};

TEST_F(PicturesTmuxTest, PictureAtTheKeyWaitGoneUnderThePromptBackAfterR) {
  write(dir + "/data/gload.dat", std::string("GIF;") + TOV_BUILD_DIR + "/tovload\r\n");
  start("TOV_PICTURES=symbols");
  run_tov();
  // The viewer ran: its picture shows under the key wait's line.
  ASSERT_TRUE(term.wait_until(picture_at_key_wait)) << term.screen();
  term.send_keys("z");
  // The destination prompt: the picture is hidden.
  ASSERT_TRUE(term.wait_until(prompt_without_picture)) << term.screen();
  // R shows it again, without the loader running again.
  term.send_text("r");
  term.send_keys("Enter");
  ASSERT_TRUE(term.wait_until(picture_back_at_key_wait)) << term.screen();
  term.send_keys("z");
  ASSERT_TRUE(term.wait_until(prompt_without_picture)) << term.screen();
  term.send_text("q");
  term.send_keys("Enter");
  EXPECT_TRUE(term.wait_for("tov-exit=0")) << term.screen();
}

TEST_F(PicturesTmuxTest, ShownAgainWithoutTheLoader) {
  // A viewer that loads the picture and then makes itself unusable: R can
  // only show what graphics memory still holds.
  std::string viewer = dir + "/view-once.sh";
  write(viewer, std::string("#!/bin/sh\n") + TOV_BUILD_DIR + "/tovload \"$@\"\nchmod 0 \"$0\"\n");
  fs::permissions(viewer, fs::perms(0755));
  write(dir + "/data/gload.dat", "GIF;" + viewer + "\r\n");
  start("TOV_PICTURES=symbols");
  run_tov();
  ASSERT_TRUE(term.wait_until(picture_at_key_wait)) << term.screen();
  term.send_keys("z");
  ASSERT_TRUE(term.wait_for("out/a/ ]")) << term.screen();
  term.send_text("r");
  term.send_keys("Enter");
  ASSERT_TRUE(term.wait_until(picture_back_at_key_wait)) << term.screen();
  term.send_keys("z");
  ASSERT_TRUE(term.wait_for("out/a/ ]")) << term.screen();
  term.send_text("q");
  term.send_keys("Enter");
  EXPECT_TRUE(term.wait_for("tov-exit=0")) << term.screen();
}

TEST_F(PicturesTmuxTest, PictureDrawnAgainAfterAStopAndContinue) {
  write(dir + "/data/gload.dat", std::string("GIF;") + TOV_BUILD_DIR + "/tovload\r\n");
  start("TOV_PICTURES=symbols");
  run_tov();
  ASSERT_TRUE(term.wait_until(picture_at_key_wait)) << term.screen();
  term.send_keys("C-z");
  ASSERT_TRUE(term.wait_for("Stopped")) << term.screen();
  term.type_line("clear; echo cleared");
  ASSERT_TRUE(term.wait_until([](const std::string& s) {
    return s.find("cleared") != std::string::npos && !has_blocks(s);
  })) << term.screen();
  term.type_line("fg");
  ASSERT_TRUE(term.wait_until(picture_at_key_wait)) << term.screen();
  term.send_keys("z");
  ASSERT_TRUE(term.wait_for("out/a/ ]")) << term.screen();
  term.send_text("q");
  term.send_keys("Enter");
  // The stopped job's command line ends with the job: the farewell tells.
  EXPECT_TRUE(term.wait_for("ごくろうさまでした。")) << term.screen();
}

TEST_F(PicturesTmuxTest, LoaderFromTheShellShowsThePictureAndWaitsForAKey) {
  // No method forced: inside tmux the picture is drawn with symbols.
  start("-u TOV_PICTURES");
  term.type_line(std::string(TOV_BUILD_DIR) + "/tovload SHAPES.GIF; echo loader-exit=$?");
  ASSERT_TRUE(term.wait_until(has_blocks)) << term.screen();
  EXPECT_EQ(term.screen().find("loader-exit"), std::string::npos);  // still waiting
  term.send_keys("x");
  ASSERT_TRUE(term.wait_for("loader-exit=0")) << term.screen();
  // The picture leaves with the loader: the shell's line starts the cleared
  // screen.
  EXPECT_FALSE(has_blocks(term.screen(true))) << term.screen();
  EXPECT_EQ(first_row(term.screen()), "loader-exit=0") << term.screen();
}

TEST_F(PicturesTmuxTest, LoaderWithPicturesOffDrawsNone) {
  start("TOV_PICTURES=none");
  term.type_line(std::string(TOV_BUILD_DIR) + "/tovload SHAPES.GIF; echo loader-exit=$?");
  // Waiting for its key: the screen was cleared for the picture that is not
  // drawn, so the typed line is gone.
  ASSERT_TRUE(term.wait_until([](const std::string& s) {
    return s.find("tovload") == std::string::npos;
  })) << term.screen();
  EXPECT_FALSE(has_blocks(term.screen(true))) << term.screen();
  term.send_keys("x");
  ASSERT_TRUE(term.wait_for("loader-exit=0")) << term.screen();
  EXPECT_FALSE(has_blocks(term.screen())) << term.screen();
}

TEST_F(PicturesTmuxTest, WhatAnOutsideViewerDrewStaysUntilTheNextScreen) {
  std::string viewer = dir + "/draws.sh";
  write(viewer, "#!/bin/sh\nprintf '\\033[12;5HVIEWER-MARK %s' \"$1\"\n");
  fs::permissions(viewer, fs::perms(0755));
  write(dir + "/data/gload.dat", "GIF;" + viewer + "\r\n");
  start("TOV_PICTURES=symbols");
  run_tov();
  ASSERT_TRUE(term.wait_for(key_wait)) << term.screen();
  EXPECT_NE(term.screen().find("VIEWER-MARK SHAPES.GIF"), std::string::npos) << term.screen();
  term.send_keys("z");
  ASSERT_TRUE(term.wait_for("out/a/ ]")) << term.screen();
  EXPECT_EQ(term.screen().find("VIEWER-MARK"), std::string::npos) << term.screen();
  term.send_text("q");
  term.send_keys("Enter");
  EXPECT_TRUE(term.wait_for("tov-exit=0")) << term.screen();
}

// Ctrl-C at the key wait over a picture: the run ends by the interrupt and
// the pane keeps none of the picture's cells, the shell's line below.
TEST_F(PicturesTmuxTest, InterruptTakesThePictureOffThePane) {
  write(dir + "/data/gload.dat", std::string("GIF;") + TOV_BUILD_DIR + "/tovload\r\n");
  start("TOV_PICTURES=symbols");
  // A shell of its own that outlives the interrupt, to tell the exit code.
  term.type_line("bash -c " + shell_quoted("trap : INT; " + std::string(TOV_BUILD_DIR) + "/tov " + dir +
                                           "/data/; echo tov-exit=$?"));
  ASSERT_TRUE(term.wait_for("モードの設定")) << term.screen();
  term.send_keys("6");
  ASSERT_TRUE(term.wait_until(picture_at_key_wait)) << term.screen();
  term.send_keys("C-c");
  ASSERT_TRUE(term.wait_for("tov-exit=130")) << term.screen();
  const std::string pane = term.screen(true);
  EXPECT_FALSE(picture_cells(pane)) << pane;
}

// Ctrl-Z at the key wait over a picture: while stopped the pane keeps none
// of the picture's cells (the shell's lines do not scroll a picture); fg
// draws the screen and the picture again, and the keys go on.
TEST_F(PicturesTmuxTest, StopTakesThePictureOffAndTheContinueDrawsItAgain) {
  write(dir + "/data/gload.dat", std::string("GIF;") + TOV_BUILD_DIR + "/tovload\r\n");
  start("TOV_PICTURES=symbols");
  run_tov();
  ASSERT_TRUE(term.wait_until(picture_at_key_wait)) << term.screen();
  term.send_keys("C-z");
  ASSERT_TRUE(term.wait_for("Stopped")) << term.screen();
  term.type_line("echo while-stopped");
  ASSERT_TRUE(term.wait_for("\nwhile-stopped\n")) << term.screen();
  const std::string stopped = term.screen(true);
  EXPECT_FALSE(picture_cells(stopped)) << stopped;
  term.type_line("fg");
  ASSERT_TRUE(term.wait_until(picture_at_key_wait)) << term.screen();
  EXPECT_FALSE(has(term.screen(), "while-stopped")) << term.screen();
  term.send_keys("z");
  ASSERT_TRUE(term.wait_until(prompt_without_picture)) << term.screen();
  term.send_text("q");
  term.send_keys("Enter");
  EXPECT_TRUE(term.wait_for("ごくろうさまでした。")) << term.screen();
  EXPECT_FALSE(picture_cells(term.screen(true))) << term.screen(true);
}

// TMUX unset, as after ssh or sudo inside tmux: tmux is told by TERM
// (tmux-256color) or, where TERM says nothing of it, by its version
// answer; the picture is drawn with symbols, and no APC string reaches
// tmux, whose pane title would become the kitty query: the title is TOV's
// line naming the file while it is shown, and the old one after the run.
TEST_F(PicturesTmuxTest, TmuxToldWithoutTmuxInTheEnvironment) {
  write(dir + "/data/gload.dat", std::string("GIF;") + TOV_BUILD_DIR + "/tovload\r\n");
  for (const std::string term_name : {"tmux-256color", "xterm-256color"}) {
    SCOPED_TRACE("TERM=" + term_name);
    start("-u TMUX -u TOV_PICTURES TERM=" + term_name);
    term.type_line("echo tmux=${TMUX:-unset} term=$TERM");
    ASSERT_TRUE(term.wait_for("tmux=unset term=" + term_name)) << term.screen();
    const std::string title_before = term.tmux("display -p -t t '#{pane_title}'");
    run_tov();
    ASSERT_TRUE(term.wait_until(picture_at_key_wait)) << term.screen();
    // The title is TOV's own line naming the file, never the query.
    EXPECT_EQ(term.tmux("display -p -t t '#{pane_title}'"), "TOV: SHAPES.GIF (1 of 1, 640 x 400)\n");
    term.send_keys("z");
    ASSERT_TRUE(term.wait_until(prompt_without_picture)) << term.screen();
    term.send_text("q");
    term.send_keys("Enter");
    EXPECT_TRUE(term.wait_for("tov-exit=0")) << term.screen();
    EXPECT_EQ(term.tmux("display -p -t t '#{pane_title}'"), title_before);
    term.stop();
  }
}

}  // namespace
}  // namespace tov::testing
