// The private tmux server and its one session.
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace tov::testing {

namespace {

// Drives tmux by running its command line through the shell and reading what it prints. start
// picks the socket name that later commands address, so it has to come before them, and stop ends
// that server and clears the name. Waits poll in wait_until, each round asking tmux afresh. The
// counter, joined to the process id, keeps apart the sessions of one test program and of several
// running side by side.
std::atomic<int> sessions{0};

}  // namespace

std::string shell_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The exit status is dropped, so a failing command is told only by its output.
  pclose(p);
  return out;
}

std::string shell_quoted(const std::string& text) {
  std::string q = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped one and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool tmux_session::available() { return !shell_output("command -v tmux").empty(); }

bool tmux_session::start(const std::string& dir, int columns, int rows,
                         const std::string& environment, double seconds) {
  socket_ = "tov-test-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
  // environment goes in unquoted, so it can hold several entries; the finished command is quoted
  // once more below to reach tmux as one argument.
  std::string command = "cd " + shell_quoted(dir) + " && env -u TOV_DISPLAY_FD " + environment +
                        " PS1='tov$ ' bash --norc --noprofile";
  tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
       shell_quoted(command));
  return wait_for("tov$", seconds);
}

tmux_session::~tmux_session() { stop(); }

void tmux_session::stop() {
  // The emptied name makes a second call, such as the destructor's after an explicit stop, do
  // nothing.
  if (!socket_.empty()) tmux("kill-server");
  socket_.clear();
}

std::string tmux_session::tmux(const std::string& args) {
  // Error messages are merged in, so a tmux failure shows up in the text returned.
  return shell_output("tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
}

void tmux_session::type_line(const std::string& line) {
  send_text(line);
  send_keys("Enter");
}

void tmux_session::send_keys(const std::string& keys) { tmux("send-keys -t t " + keys); }

void tmux_session::send_text(const std::string& text) {
  // With -l a word such as Enter is typed as letters, not taken as a key name.
  tmux("send-keys -t t -l " + shell_quoted(text));
}

std::string tmux_session::screen(bool with_colours) {
  return tmux(std::string("capture-pane -p -t t") + (with_colours ? " -e" : ""));
}

std::string tmux_session::row(int r) {
  std::istringstream lines(screen());
  std::string line;
  for (int i = 0; i <= r && std::getline(lines, line); ++i) {
    if (i == r) return line;
  }
  return "";
}

std::string tmux_session::cursor() {
  std::string got = tmux("display -p -t t '#{cursor_flag} #{cursor_x} #{cursor_y}'");
  while (!got.empty() && got.back() == '\n') got.pop_back();
  if (got.rfind("0 ", 0) == 0) return "hidden";
  // An answer of "1 0 2" becomes "shown 0 2".
  if (got.rfind("1 ", 0) == 0) return "shown " + got.substr(2);
  return got;
}

bool tmux_session::wait_cursor(const std::string& expected, std::string& seen, double seconds) {
  return wait_until(
      [&](const std::string&) {
        seen = cursor();
        return seen == expected;
      },
      false, seconds);
}

std::string tmux_session::pane_pid() {
  std::string pid = tmux("display-message -p -t t '#{pane_pid}'");
  return pid.substr(0, pid.find('\n'));
}

bool tmux_session::wait_until(const std::function<bool(const std::string&)>& test,
                              bool with_colours, double seconds) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    if (test(screen(with_colours))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look after the deadline, so test runs at least once even when seconds is 0.
  return test(screen(with_colours));
}

bool tmux_session::wait_for(const std::string& needle, double seconds) {
  return wait_until([&](const std::string& s) { return s.find(needle) != std::string::npos; },
                    false, seconds);
}

}  // namespace tov::testing
