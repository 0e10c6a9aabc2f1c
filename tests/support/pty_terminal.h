// Test helper: a pretend terminal on a pseudo-terminal. It runs a program
// on the pty, keeps what the program writes, answers the program's queries
// as a chosen terminal does (each query it knows, in the order asked, when
// the device attributes query ends a round of them) after a chosen delay,
// and types keys.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/terminal_answers.h"

namespace tov::testing {

class pty_terminal {
 public:
  // What the terminal answers, each time a round of queries ends with the
  // device attributes query (ESC [ c), and after how long; empty: it
  // answers nothing.
  void set_answers(const std::vector<terminal_answer>& answers, double delay_seconds);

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
  // Answers a round of queries whose delay has passed; the wait in ms cut
  // to when the next round is due.
  void answer_due(int* ms);

  std::string output_;
  std::vector<terminal_answer> answers_;
  double delay_ = 0;
  size_t round_from_ = 0;  // where the queries not yet seen start in output_
  // Rounds seen and not yet answered: their answers and when they are due.
  std::vector<std::pair<double, std::string>> due_;
};

}  // namespace tov::testing
