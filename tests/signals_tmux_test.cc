// Signals to the built program on a real terminal: tmux (private server
// socket, an 80 x 25 pane) runs the program from a shell; keys come through
// send-keys, signals through kill, and the screen is read back with
// capture-pane. After an interrupt at a key wait, a termination or a hang-up
// during a screen, the terminal is cooked with echo as before the run, the
// cursor is shown and colours are reset; after a stop and a continue the
// screen is drawn again and keys work.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/case_summary.h"
#include "tests/support/cp932.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace tov {
namespace {

using testing::record_case;

const bool summary_installed = testing::install_case_summary();

// Long enough for the sanitizer build's tov on a busy machine.
constexpr double wait_seconds = 20;

class SignalsTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)summary_installed;
    if (!testing::tmux_session::available()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/tov-signals-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/data");
    std::filesystem::create_directories(dir_ + "/pics");
    std::filesystem::create_directories(dir_ + "/out");
    write("data/gload.dat", "PIC;/bin/true;;\r\n");
    write("data/TOV_CNF.dat", "1100");  // no wait, remove after copy, continuous
    write("data/CPDIR.P0", dir_ + "/out/\r\n");
    write("pics/A.PIC", std::string(5000, 'a'));
    ASSERT_TRUE(term.start(dir_ + "/pics", 80, 25, "", wait_seconds)) << screen();
  }

  void TearDown() override {
    term.stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // Writes a file of the test's directory.
  void write(const std::string& name, const std::string& bytes) {
    testing::write_file(dir_ + "/" + name, bytes);
  }

  // A file of the test's directory.
  std::string file(const std::string& name) { return testing::read_file(dir_ + "/" + name); }

  // The pane's text; with_colours adds the SGR sequences.
  std::string screen(bool with_colours = false) { return term.screen(with_colours); }

  // Waits until the screen holds needle; bounded, polling.
  bool wait_for(const std::string& needle) { return term.wait_for(needle, wait_seconds); }

  // Starts the program from the pane's shell: the terminal's settings are
  // saved before and after, the exit code shown, and the program's pid
  // written (the inner shell becomes the program). Waits for the start-up
  // settings screen.
  void start_tov() {
    const std::string line = "trap : INT; stty -a > ../before.txt; bash -c " +
                             testing::shell_quoted("echo $$ > ../pid.txt; exec " + testing::tov_binary() + " ../data/") +
                             "; echo tov-exit=$?; stty -a > ../after.txt; echo settings-saved";
    term.type_line("bash -c " + testing::shell_quoted(line));
    ASSERT_TRUE(wait_for("モードの設定")) << screen();
  }

  // Sends a signal to the program.
  void signal(const char* name) {
    const std::string pid = file("pid.txt");
    ASSERT_FALSE(pid.empty());
    testing::shell_output(std::string("kill -") + name + " " + pid.substr(0, pid.find('\n')));
  }

  // True when the pane shows its cursor.
  bool cursor_shown() { return term.cursor().rfind("shown ", 0) == 0; }

  // After the run: the shell echoes what is typed, and its output line
  // carries no colour or attribute left over from the program.
  bool cooked_with_echo_and_plain_colours() {
    term.send_text("echo plain-after");
    if (!wait_for("tov$ echo plain-after")) return false;  // echoed before RETURN
    term.send_keys("Enter");
    if (!wait_for("\nplain-after\n")) return false;
    std::istringstream lines(screen(true));
    std::string line;
    while (std::getline(lines, line))
      if (line.find("plain-after") != std::string::npos && line.find("echo") == std::string::npos)
        return line.find('\x1b') == std::string::npos;
    return false;
  }

  std::string dir_;
  testing::tmux_session term;
};

TEST_F(SignalsTmuxTest, EndingSignalsRestoreTheTerminal) {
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
    term.type_line("clear");
    start_tov();
    if (std::string(c.how) == "key") term.send_keys("C-c");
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

TEST_F(SignalsTmuxTest, StopAndContinueGiveTheTerminalBackAndRedraw) {
  const int before = testing::failures_so_far();
  start_tov();
  term.send_keys("C-z");  // SIGTSTP to the whole job, as the terminal sends it
  ASSERT_TRUE(wait_for("Stopped")) << screen();
  // While stopped the shell has the terminal in its own settings.
  term.type_line("stty -a > ../stopped.txt; clear; echo cleared");
  ASSERT_TRUE(wait_for("cleared")) << screen();
  EXPECT_EQ(file("before.txt"), file("stopped.txt"));
  EXPECT_TRUE(cursor_shown());
  term.type_line("fg");
  // Continued: the screen is drawn again and keys are read raw.
  ASSERT_TRUE(wait_for("モードの設定")) << screen();
  EXPECT_NE(screen().find("モード設定画面より抜ける"), std::string::npos) << screen();
  term.send_keys("6");
  ASSERT_TRUE(wait_for("転送先のディレクトリー番号を入力して下さい。")) << screen();
  term.send_keys("0 Enter");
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
