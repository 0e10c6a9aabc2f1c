// The machine on a real terminal: a probe program runs inside tmux (80 x 25,
// private server socket), keys are sent with send-keys, and the screen is
// read back with capture-pane. Guards what the presenter draws (text,
// colours, reverse video, two-byte characters), raw mode while keys are
// read, the redraw after a stop and continue or a resize, and the terminal
// settings found again after the end, the interrupt and the stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

#ifndef TOV_TERMINAL_PROBE
#define TOV_TERMINAL_PROBE "terminal_probe"
#endif
#ifndef TOV_DISPLAY_CHILD
#define TOV_DISPLAY_CHILD "display_child"
#endif

// Runs a shell command and returns its standard output.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Single-quotes a text for the shell.
std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class TerminalTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/tov-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    socket_ = "tov-test-" + std::to_string(getpid());
  }

  void TearDown() override {
    if (!socket_.empty()) tmux("kill-server");
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // A tmux command on the private server.
  std::string tmux(const std::string& args) {
    return shell("tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }

  // A session of the given size with a plain interactive shell.
  void start(int columns = 80, int rows = 25) {
    tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " " + quoted("cd " + dir_ + " && env -u TOV_DISPLAY_FD PS1='tov$ ' bash --norc --noprofile"));
    ASSERT_TRUE(wait_for("tov$")) << screen();
  }

  // Types a line into the pane's shell.
  void type_line(const std::string& line) {
    tmux("send-keys -t t -l " + quoted(line));
    tmux("send-keys -t t Enter");
  }

  // The pane's text, rows joined by "\n"; with_colours adds the SGR sequences.
  std::string screen(bool with_colours = false) {
    return tmux(std::string("capture-pane -p -t t") + (with_colours ? " -e" : ""));
  }

  // Row r of the pane's text.
  std::string row(int r) {
    std::istringstream lines(screen());
    std::string line;
    for (int i = 0; i <= r && std::getline(lines, line); ++i) {
      if (i == r) return line;
    }
    return "";
  }

  // Waits until the screen holds needle; bounded (10 s), polling.
  bool wait_for(const std::string& needle, bool with_colours = false) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (screen(with_colours).find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // A file of the session's directory (the shell wrote it before its mark).
  std::string file(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Starts the probe from the shell, with the terminal's settings saved
  // before and after, and the exit code shown.
  // The whole line runs in a shell of its own that survives the probe's
  // interrupt and stops and continues with it.
  void run_probe() {
    start();
    type_line("bash -c " + quoted("trap : INT; stty -a > before.txt; " +
                                  std::string(TOV_TERMINAL_PROBE) + " " +
                                  TOV_DISPLAY_CHILD + "; echo probe-exit=$?; stty -a > after.txt; echo settings-saved"));
    ASSERT_TRUE(wait_for("press a key:")) << screen();
  }

  std::string dir_;
  std::string socket_;
};

TEST_F(TerminalTmux, ScreenKeysAndCookedModeAfterTheEnd) {
  run_probe();
  // The text layer as drawn: rows at their places, the two-byte characters
  // two columns each, a full 80-column line without a blank line after it.
  EXPECT_EQ(row(0), "[ PROBE ]  title bar");
  EXPECT_EQ(row(1), "GREEN BAR plain");
  EXPECT_EQ(row(2), "漢字|end");
  EXPECT_EQ(row(3), "0123456789012345678901234567890123456789012345678901234567890123456789xRIGHT-END");
  EXPECT_EQ(row(4), "red text");
  EXPECT_EQ(row(5), "press a key:");
  // Colours: reverse video fills the cell with the colour, the character dark.
  std::string coloured = screen(true);
  EXPECT_NE(coloured.find("\x1b[30m\x1b[47m[ PROBE ]\x1b[46m  title bar"), std::string::npos)
      << coloured;
  EXPECT_NE(coloured.find("\x1b[42mGREEN BAR"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[31mred text"), std::string::npos) << coloured;

  // Raw mode: the key reaches the program at once and is not echoed.
  tmux("send-keys -t t x");
  ASSERT_TRUE(wait_for("got x")) << screen();
  EXPECT_EQ(row(5), "press a key:");
  EXPECT_EQ(row(7), "press a key:");

  tmux("send-keys -t t q");
  ASSERT_TRUE(wait_for("settings-saved")) << screen();
  EXPECT_NE(screen().find("probe-exit=0"), std::string::npos);
  // The screen stays as the program left it.
  EXPECT_EQ(row(1), "GREEN BAR plain");
  EXPECT_EQ(file("before.txt"), file("after.txt"));

  // Cooked mode with echo: typed text appears before RETURN.
  tmux("send-keys -t t -l 'echo typed'");
  EXPECT_TRUE(wait_for("tov$ echo typed")) << screen();
}

TEST_F(TerminalTmux, ExitThroughExitRestoresTheTerminal) {
  run_probe();
  tmux("send-keys -t t e");
  ASSERT_TRUE(wait_for("settings-saved")) << screen();
  EXPECT_NE(screen().find("probe-exit=3"), std::string::npos);
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmux, AbortRestoresTheTerminal) {
  run_probe();
  tmux("send-keys -t t a");
  ASSERT_TRUE(wait_for("settings-saved")) << screen();
  EXPECT_NE(screen().find("probe-exit=134"), std::string::npos) << screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmux, InterruptRestoresTheTerminal) {
  run_probe();
  tmux("send-keys -t t C-c");
  ASSERT_TRUE(wait_for("settings-saved")) << screen();
  EXPECT_NE(screen().find("probe-exit=130"), std::string::npos) << screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmux, TerminationRestoresTheTerminal) {
  run_probe();
  // The probe is the only child of the pane shell's only child.
  std::string shell_pid = tmux("display-message -p -t t '#{pane_pid}'");
  shell("kill -TERM $(pgrep -P $(pgrep -P " + shell_pid.substr(0, shell_pid.find('\n')) + "))");
  ASSERT_TRUE(wait_for("settings-saved")) << screen();
  EXPECT_NE(screen().find("probe-exit=143"), std::string::npos) << screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmux, StopAndContinueRestoresThenRedraws) {
  run_probe();
  tmux("send-keys -t t C-z");
  ASSERT_TRUE(wait_for("Stopped")) << screen();
  // While stopped, the shell has the terminal in its own settings.
  type_line("stty -a > stopped.txt; clear; echo cleared");
  ASSERT_TRUE(wait_for("cleared")) << screen();
  EXPECT_EQ(file("before.txt"), file("stopped.txt"));
  EXPECT_EQ(screen().find("GREEN BAR"), std::string::npos);
  type_line("fg");
  // Continued: the whole screen is drawn again and keys are read raw.
  ASSERT_TRUE(wait_for("GREEN BAR plain")) << screen();
  EXPECT_EQ(row(2), "漢字|end");
  tmux("send-keys -t t y");
  ASSERT_TRUE(wait_for("got y")) << screen();
  tmux("send-keys -t t q");
  ASSERT_TRUE(wait_for("settings-saved")) << screen();
  EXPECT_NE(screen().find("probe-exit=0"), std::string::npos) << screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmux, ChildProgramGetsTheTerminalCookedAndItsChangesAreDrawn) {
  run_probe();
  tmux("send-keys -t t c");
  ASSERT_TRUE(wait_for("child ended 0")) << screen();
  // The child wrote into the shared text memory; the probe drew it after
  // taking the terminal back. What the child printed itself on the terminal
  // stays where the probe's screen did not change (so a picture a viewer
  // leaves on the terminal stays in view).
  EXPECT_EQ(row(0).substr(0, 9), "Z PROBE ]");
  EXPECT_NE(screen().find("inherited=1"), std::string::npos) << screen();
  EXPECT_NE(screen().find("cooked=1 echo=1"), std::string::npos) << screen();
  tmux("send-keys -t t z");
  ASSERT_TRUE(wait_for("got z")) << screen();
  tmux("send-keys -t t q");
  ASSERT_TRUE(wait_for("settings-saved")) << screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
}

TEST_F(TerminalTmux, ResizeRedraws) {
  run_probe();
  // Shrinking cuts the lines in tmux's own copy; growing back shows them
  // whole only if the program draws again.
  tmux("resize-window -t t -x 40 -y 25");
  ASSERT_TRUE(wait_for("0123456789012345678901234567890123456789\n")) << screen();
  tmux("resize-window -t t -x 80 -y 25");
  EXPECT_TRUE(wait_for("xRIGHT-END")) << screen();
  tmux("send-keys -t t q");
  ASSERT_TRUE(wait_for("settings-saved")) << screen();
}

TEST_F(TerminalTmux, TooSmallTerminalEndsWithTheVideoModeError) {
  start(70, 20);
  type_line(std::string(TOV_BINARY) + " " + dir_ + "/; echo tov-exit=$?");
  ASSERT_TRUE(wait_for("tov-exit=")) << screen();
  std::string text = screen();
  EXPECT_NE(text.find("Video mode error !!"), std::string::npos) << text;
  EXPECT_NE(text.find("80 x 25"), std::string::npos) << text;
  EXPECT_NE(text.find("tov-exit=1"), std::string::npos) << text;
}

}  // namespace
