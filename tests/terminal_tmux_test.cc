// The machine on a real terminal: a probe program runs inside tmux (80 x 25,
// private server socket), keys are sent with send-keys, and the screen is
// read back with capture-pane. Guards what the presenter draws (text,
// colours, reverse video, two-byte characters), raw mode while keys are
// read, the redraw after a stop and continue or a resize, and the terminal
// settings found again after the end, the interrupt and the stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/tmux_session.h"

namespace {

#ifndef TOV_TERMINAL_PROBE
#define TOV_TERMINAL_PROBE "terminal_probe"
#endif
#ifndef TOV_DISPLAY_CHILD
#define TOV_DISPLAY_CHILD "display_child"
#endif

using tov::testing::read_file;
using tov::testing::shell_output;
using tov::testing::shell_quoted;
using tov::testing::tmux_session;

class TerminalTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_session::available()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/tov-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }

  void TearDown() override {
    term.stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // A session of the given size with a plain interactive shell.
  void start(int columns = 80, int rows = 25) {
    ASSERT_TRUE(term.start(dir_, columns, rows)) << term.screen();
  }

  // A file of the session's directory (the shell wrote it before its mark).
  std::string file(const std::string& name) { return read_file(dir_ + "/" + name); }

  // Starts the probe from the shell, with the terminal's settings saved
  // before and after, and the exit code shown.
  // The whole line runs in a shell of its own that survives the probe's
  // interrupt and stops and continues with it.
  void run_probe() {
    start();
    term.type_line("bash -c " + shell_quoted("trap : INT; stty -a > before.txt; " +
                                             std::string(TOV_TERMINAL_PROBE) + " " +
                                             TOV_DISPLAY_CHILD + "; echo probe-exit=$?; stty -a > after.txt; echo settings-saved"));
    ASSERT_TRUE(term.wait_for("press a key:")) << term.screen();
  }

  std::string dir_;
  tmux_session term;
};

TEST_F(TerminalTmuxTest, ScreenKeysAndCookedModeAfterTheEnd) {
  run_probe();
  // The text layer as drawn: rows at their places, the two-byte characters
  // two columns each, a full 80-column line without a blank line after it.
  EXPECT_EQ(term.row(0), "[ PROBE ]  title bar");
  EXPECT_EQ(term.row(1), "GREEN BAR plain");
  EXPECT_EQ(term.row(2), "漢字|end");
  EXPECT_EQ(term.row(3), "0123456789012345678901234567890123456789012345678901234567890123456789xRIGHT-END");
  EXPECT_EQ(term.row(4), "red text");
  EXPECT_EQ(term.row(5), "press a key:");
  // Colours: reverse video fills the cell with the colour, the character dark.
  std::string coloured = term.screen(true);
  EXPECT_NE(coloured.find("\x1b[30m\x1b[47m[ PROBE ]\x1b[46m  title bar"), std::string::npos)
      << coloured;
  EXPECT_NE(coloured.find("\x1b[42mGREEN BAR"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[31mred text"), std::string::npos) << coloured;

  // Raw mode: the key reaches the program at once and is not echoed.
  term.send_keys("x");
  ASSERT_TRUE(term.wait_for("got x")) << term.screen();
  EXPECT_EQ(term.row(5), "press a key:");
  EXPECT_EQ(term.row(7), "press a key:");

  term.send_keys("q");
  ASSERT_TRUE(term.wait_for("settings-saved")) << term.screen();
  EXPECT_NE(term.screen().find("probe-exit=0"), std::string::npos);
  // The screen stays as the program left it.
  EXPECT_EQ(term.row(1), "GREEN BAR plain");
  EXPECT_EQ(file("before.txt"), file("after.txt"));

  // Cooked mode with echo: typed text appears before RETURN.
  term.send_text("echo typed");
  EXPECT_TRUE(term.wait_for("tov$ echo typed")) << term.screen();
}

TEST_F(TerminalTmuxTest, ExitThroughExitRestoresTheTerminal) {
  run_probe();
  term.send_keys("e");
  ASSERT_TRUE(term.wait_for("settings-saved")) << term.screen();
  EXPECT_NE(term.screen().find("probe-exit=3"), std::string::npos);
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmuxTest, AbortRestoresTheTerminal) {
  run_probe();
  term.send_keys("a");
  ASSERT_TRUE(term.wait_for("settings-saved")) << term.screen();
  EXPECT_NE(term.screen().find("probe-exit=134"), std::string::npos) << term.screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmuxTest, InterruptRestoresTheTerminal) {
  run_probe();
  term.send_keys("C-c");
  ASSERT_TRUE(term.wait_for("settings-saved")) << term.screen();
  EXPECT_NE(term.screen().find("probe-exit=130"), std::string::npos) << term.screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmuxTest, TerminationRestoresTheTerminal) {
  run_probe();
  // The probe is the only child of the pane shell's only child.
  shell_output("kill -TERM $(pgrep -P $(pgrep -P " + term.pane_pid() + "))");
  ASSERT_TRUE(term.wait_for("settings-saved")) << term.screen();
  EXPECT_NE(term.screen().find("probe-exit=143"), std::string::npos) << term.screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmuxTest, StopAndContinueRestoresThenRedraws) {
  run_probe();
  term.send_keys("C-z");
  ASSERT_TRUE(term.wait_for("Stopped")) << term.screen();
  // While stopped, the shell has the terminal in its own settings.
  term.type_line("stty -a > stopped.txt; clear; echo cleared");
  ASSERT_TRUE(term.wait_for("cleared")) << term.screen();
  EXPECT_EQ(file("before.txt"), file("stopped.txt"));
  EXPECT_EQ(term.screen().find("GREEN BAR"), std::string::npos);
  term.type_line("fg");
  // Continued: the whole screen is drawn again and keys are read raw.
  ASSERT_TRUE(term.wait_for("GREEN BAR plain")) << term.screen();
  EXPECT_EQ(term.row(2), "漢字|end");
  term.send_keys("y");
  ASSERT_TRUE(term.wait_for("got y")) << term.screen();
  term.send_keys("q");
  ASSERT_TRUE(term.wait_for("settings-saved")) << term.screen();
  EXPECT_NE(term.screen().find("probe-exit=0"), std::string::npos) << term.screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmuxTest, ChildProgramGetsTheTerminalCookedAndItsChangesAreDrawn) {
  run_probe();
  term.send_keys("c");
  ASSERT_TRUE(term.wait_for("child ended 0")) << term.screen();
  // The child wrote into the shared text memory; the probe drew it after
  // taking the terminal back. What the child printed itself on the terminal
  // stays where the probe's screen did not change (so a picture a viewer
  // leaves on the terminal stays in view).
  EXPECT_EQ(term.row(0).substr(0, 9), "Z PROBE ]");
  EXPECT_NE(term.screen().find("inherited=1"), std::string::npos) << term.screen();
  EXPECT_NE(term.screen().find("cooked=1 echo=1"), std::string::npos) << term.screen();
  term.send_keys("z");
  ASSERT_TRUE(term.wait_for("got z")) << term.screen();
  term.send_keys("q");
  ASSERT_TRUE(term.wait_for("settings-saved")) << term.screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmuxTest, ResizeRedraws) {
  run_probe();
  // Shrunk below 80 x 24 the screen gives way to a notice of the size it
  // needs, in lines that fit; grown back it is drawn again whole.
  term.tmux("resize-window -t t -x 40 -y 25");
  ASSERT_TRUE(term.wait_until([](const std::string& s) {
    return s.rfind("tov: the screen needs 80 x 24 cells;\nthis one has 40 x 25\n", 0) == 0 &&
           s.find("PROBE") == std::string::npos;
  })) << term.screen();
  term.tmux("resize-window -t t -x 30 -y 25");
  ASSERT_TRUE(term.wait_until([](const std::string& s) {
    return s.rfind("tov: needs 80 x 24\nhas 30 x 25\n", 0) == 0;
  })) << term.screen();
  term.tmux("resize-window -t t -x 80 -y 25");
  EXPECT_TRUE(term.wait_until([](const std::string& s) {
    return s.find("xRIGHT-END") != std::string::npos && s.find("tov: the screen") == std::string::npos;
  })) << term.screen();
  term.send_keys("q");
  ASSERT_TRUE(term.wait_for("settings-saved")) << term.screen();
}

TEST_F(TerminalTmuxTest, TooSmallTerminalEndsWithTheVideoModeError) {
  start(70, 20);
  term.type_line(std::string(TOV_BINARY) + " " + dir_ + "/; echo tov-exit=$?");
  // The typed line holds "tov-exit=$?" itself: the end is the code after it.
  auto ended = [](const std::string& s) {
    for (size_t at = s.find("tov-exit="); at != std::string::npos; at = s.find("tov-exit=", at + 1))
      if (at + 9 < s.size() && s[at + 9] >= '0' && s[at + 9] <= '9') return true;
    return false;
  };
  ASSERT_TRUE(term.wait_until(ended)) << term.screen();
  std::string text = term.screen();
  EXPECT_NE(text.find("Video mode error !!"), std::string::npos) << text;
  EXPECT_NE(text.find("at least 80 x 24 cells"), std::string::npos) << text;
  EXPECT_NE(text.find("tov-exit=1"), std::string::npos) << text;
}

}  // namespace
