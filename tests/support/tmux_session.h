// Test helper: a tmux server of the test's own (private socket, no user
// configuration) with one session of a chosen size running a shell in a
// chosen directory; keys are sent, the pane is read back, and waits poll the
// pane's contents with a bound instead of sleeping.
#pragma once

#include <functional>
#include <string>

namespace tov::testing {

class tmux_session {
 public:
  // True when tmux can be run here.
  static bool available();

  // Starts the server and a session of columns x rows running bash (no rc
  // files, prompt "tov$ ") in dir with extra "NAME=value" environment
  // entries; false when the prompt does not appear within seconds.
  bool start(const std::string& dir, int columns = 80, int rows = 25,
             const std::string& environment = "", double seconds = 10);
  // Ends the server.
  ~tmux_session();
  // Ends the server now, before the test removes the shell's directory.
  void stop();

  // Types a line and RETURN into the pane.
  void type_line(const std::string& line);
  // Sends tmux key names (e.g. "z", "Enter", "C-c").
  void send_keys(const std::string& keys);
  // Sends text literally.
  void send_text(const std::string& text);

  // The pane's contents, rows joined by "\n"; with_colours adds the SGR
  // sequences of each cell.
  std::string screen(bool with_colours = false);

  // Row r of the pane's text (counted from 0); empty past the last row.
  std::string row(int r);

  // The terminal's cursor as tmux sees it: "hidden", or "shown COLUMN ROW"
  // counted from 0; tmux's own answer when it is neither.
  std::string cursor();
  // Polls until cursor() is expected, for at most seconds; what was last
  // seen is kept in seen.
  bool wait_cursor(const std::string& expected, std::string& seen, double seconds = 10);

  // The process id of the pane's shell.
  std::string pane_pid();

  // Polls the pane until test(screen) holds, for at most seconds; true when
  // it held.
  bool wait_until(const std::function<bool(const std::string&)>& test, bool with_colours = false,
                  double seconds = 10);
  // Polls until the pane holds needle.
  bool wait_for(const std::string& needle, double seconds = 10);

  // A tmux command on the private server; its output.
  std::string tmux(const std::string& args);

 private:
  std::string socket_;
};

// Runs a shell command and returns its standard output.
std::string shell_output(const std::string& command);

// Single-quotes a text for the shell.
std::string shell_quoted(const std::string& text);

}  // namespace tov::testing
