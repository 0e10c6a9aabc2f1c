// Signals to the built program on a real terminal: tmux (private server
// socket, an 80 x 25 pane) runs the program from a shell; keys come through
// send-keys, signals through kill, and the screen is read back with
// capture-pane. After an interrupt at a key wait, a termination or a hang-up
// during a screen, the terminal is cooked with echo as before the run, the
// cursor is shown and colours are reset; after a stop and a continue the
// screen is drawn again and keys work.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/case_summary.h"
#include "tests/support/cp932.h"
#include "tests/support/run_program.h"

namespace tov {
namespace {

using testing::record_case;

const bool summary_installed = testing::install_case_summary();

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

class SignalsTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)summary_installed;
    if (shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/tov-signals-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    socket_ = "tov-signals-" + std::to_string(getpid());
    std::filesystem::create_directories(dir_ + "/data");
    std::filesystem::create_directories(dir_ + "/pics");
    std::filesystem::create_directories(dir_ + "/out");
    write("data/gload.dat", "PIC;/bin/true;;\r\n");
    write("data/TOV_CNF.dat", "1100");  // no wait, remove after copy, continuous
    write("data/CPDIR.P0", dir_ + "/out/\r\n");
    write("pics/A.PIC", std::string(5000, 'a'));
    tmux("new-session -d -s t -x 80 -y 25 " +
         quoted("cd " + dir_ + "/pics && env -u TOV_DISPLAY_FD PS1='tov$ ' bash --norc --noprofile"));
    ASSERT_TRUE(wait_for("tov$")) << screen();
  }

  void TearDown() override {
    if (!socket_.empty()) tmux("kill-server");
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << bytes;
  }

  std::string file(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // A tmux command on the private server.
  std::string tmux(const std::string& args) {
    return shell("tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }

  void type_line(const std::string& line) {
    tmux("send-keys -t t -l " + quoted(line));
    tmux("send-keys -t t Enter");
  }

  // The pane's text; with_colours adds the SGR sequences.
  std::string screen(bool with_colours = false) {
    return tmux(std::string("capture-pane -p -t t") + (with_colours ? " -e" : ""));
  }

  // Waits until the screen holds needle; bounded (20 s), polling.
  bool wait_for(const std::string& needle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (screen().find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Starts the program from the pane's shell: the terminal's settings are
  // saved before and after, the exit code shown, and the program's pid
  // written (the inner shell becomes the program). Waits for the start-up
  // settings screen.
  void start_tov() {
    const std::string line = "trap : INT; stty -a > ../before.txt; bash -c " +
                             quoted("echo $$ > ../pid.txt; exec " + testing::tov_binary() + " ../data/") +
                             "; echo tov-exit=$?; stty -a > ../after.txt; echo settings-saved";
    type_line("bash -c " + quoted(line));
    ASSERT_TRUE(wait_for("モードの設定")) << screen();
  }

  // Sends a signal to the program.
  void signal(const char* name) {
    const std::string pid = file("pid.txt");
    ASSERT_FALSE(pid.empty());
    shell(std::string("kill -") + name + " " + pid.substr(0, pid.find('\n')));
  }

  // True when the pane shows its cursor.
  bool cursor_shown() { return tmux("display-message -p -t t '#{cursor_flag}'").find('1') == 0; }

  // After the run: the shell echoes what is typed, and its output line
  // carries no colour or attribute left over from the program.
  bool cooked_with_echo_and_plain_colours() {
    tmux("send-keys -t t -l 'echo plain-after'");
    if (!wait_for("tov$ echo plain-after")) return false;  // echoed before RETURN
    tmux("send-keys -t t Enter");
    if (!wait_for("\nplain-after\n")) return false;
    std::istringstream lines(screen(true));
    std::string line;
    while (std::getline(lines, line))
      if (line.find("plain-after") != std::string::npos && line.find("echo") == std::string::npos)
        return line.find('\x1b') == std::string::npos;
    return false;
  }

  std::string dir_;
  std::string socket_;
};

TEST_F(SignalsTmux, EndingSignalsRestoreTheTerminal) {
  struct ending {
    const char* name;
    const char* how;  // "key" sends C-c, else the signal's name for kill
    int exit_code;
  };
  const ending cases[] = {
      {"SIGINT (CTRL-C) at the key wait of the settings screen", "key", 130},
      {"SIGTERM during the settings screen", "TERM", 143},
      {"SIGHUP during the settings screen", "HUP", 129},
  };
  for (const ending& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    type_line("clear");
    start_tov();
    if (std::string(c.how) == "key") tmux("send-keys -t t C-c");
    else signal(c.how);
    ASSERT_TRUE(wait_for("settings-saved")) << screen();
    EXPECT_NE(screen().find("tov-exit=" + std::to_string(c.exit_code)), std::string::npos) << screen();
    EXPECT_EQ(file("before.txt"), file("after.txt"));
    EXPECT_TRUE(cursor_shown());
    EXPECT_TRUE(cooked_with_echo_and_plain_colours()) << screen(true);
    EXPECT_EQ(file("pics/A.PIC"), std::string(5000, 'a'));
    record_case(c.name,
                "exit code " + std::to_string(c.exit_code) +
                    ", terminal settings as before the run (cooked, echo), cursor shown, colours reset",
                before);
  }
}

TEST_F(SignalsTmux, StopAndContinueGiveTheTerminalBackAndRedraw) {
  const int before = testing::failures_so_far();
  start_tov();
  tmux("send-keys -t t C-z");  // SIGTSTP to the whole job, as the terminal sends it
  ASSERT_TRUE(wait_for("Stopped")) << screen();
  // While stopped the shell has the terminal in its own settings.
  type_line("stty -a > ../stopped.txt; clear; echo cleared");
  ASSERT_TRUE(wait_for("cleared")) << screen();
  EXPECT_EQ(file("before.txt"), file("stopped.txt"));
  EXPECT_TRUE(cursor_shown());
  type_line("fg");
  // Continued: the screen is drawn again and keys are read raw.
  ASSERT_TRUE(wait_for("モードの設定")) << screen();
  EXPECT_NE(screen().find("モード設定画面より抜ける"), std::string::npos) << screen();
  tmux("send-keys -t t 6");
  ASSERT_TRUE(wait_for("転送先のディレクトリー番号を入力して下さい。")) << screen();
  tmux("send-keys -t t 0 Enter");
  ASSERT_TRUE(wait_for("settings-saved")) << screen();
  EXPECT_NE(screen().find("tov-exit=0"), std::string::npos) << screen();
  EXPECT_EQ(file("before.txt"), file("after.txt"));
  EXPECT_EQ(file("out/A.PIC"), std::string(5000, 'a'));
  EXPECT_TRUE(cursor_shown());
  record_case("SIGTSTP (CTRL-Z) during the settings screen, then SIGCONT (fg)",
              "while stopped the terminal is as before the run with the cursor shown; after fg the "
              "screen is drawn again, keys work and the run ends normally",
              before);
}

}  // namespace
}  // namespace tov
