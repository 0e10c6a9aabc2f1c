// Test helper: a pretend terminal on a pseudo-terminal. It runs a program
// on the pty, keeps what the program writes, answers the program's
// start-up queries (the device attributes query and those before it) with
// bytes of a chosen terminal after a chosen delay, and types keys.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tov::testing {

class pty_terminal {
 public:
  // What the terminal answers once the device attributes query (ESC [ c)
  // has come, and after how long; empty: it answers nothing.
  void set_answers(const std::string& answers, double delay_seconds);

  // Starts argv on a new pty of columns x rows (8 x 16 pixels a cell) in
  // dir, with extra "NAME=value" environment entries; false when it could
  // not start.
  bool start(const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& env = {}, int columns = 80, int rows = 25);
  // Ends the program if it still runs.
  ~pty_terminal();

  // Reads what the program writes for seconds, answering as set.
  void pump(double seconds);
  // Reads until the output holds needle, for at most seconds.
  bool read_until(const std::string& needle, double seconds);
  // Types bytes.
  void send(const std::string& bytes);
  // Reads until the program ends (at most seconds); its exit code, or -1.
  int wait_exit(double seconds);

  // Everything the program wrote so far.
  const std::string& output() const { return output_; }

 private:
  // Reads once (waiting at most ms); false at the end of the output.
  bool read_once(int ms);

  int master_ = -1;
  pid_t child_ = -1;
  std::string output_;
  std::string answers_;
  double delay_ = 0;
  double queried_at_ = -1;  // when the device attributes query came
  bool answered_ = false;
};

}  // namespace tov::testing
