// The pretend terminal: forkpty, a poll loop on the master side, the
// answers to each round of queries written once their delay has passed.
#include "tests/support/pty_terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace tov::testing {

namespace {

// Seconds of a steady clock.
double now() {
  // A steady clock keeps the deadlines right when the system time is changed.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void pty_terminal::set_answers(const std::vector<terminal_answer>& answers, double delay_seconds) {
  answers_ = answers;
  delay_ = delay_seconds;
}

void pty_terminal::answer_due(int* ms) {
  while (!due_.empty()) {
    const double left = due_.front().first - now();
    if (left > 0) {
      if (left * 1000 < *ms) *ms = static_cast<int>(left * 1000) + 1;
      return;
    }
    send(due_.front().second);
    due_.erase(due_.begin());
  }
}

bool pty_terminal::start(const std::vector<std::string>& argv, const std::string& dir,
                         const std::vector<std::string>& env, int columns, int rows) {
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_xpixel = static_cast<unsigned short>(columns * 8);
  size.ws_ypixel = static_cast<unsigned short>(rows * 16);
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ < 0) return false;
  if (child_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    // As a terminal starts its shell: the keyboard's signals at their
    // defaults, whatever the test runner was started with (a job started
    // in the background of a script has SIGINT and SIGQUIT ignored).
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return true;
}

pty_terminal::~pty_terminal() {
  // wait_exit sets child_ to -1 once it has reaped the program, so a finished process is not
  // signalled here.
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool pty_terminal::read_once(int ms) {
  answer_due(&ms);
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buffer[65536];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<size_t>(n));
  // Each round that the device attributes query ended: the answers to the
  // queries in it that the terminal knows, in the order asked.
  for (size_t fence; !answers_.empty() && (fence = output_.find(attributes_query, round_from_)) != std::string::npos;) {
    const size_t end = fence + attributes_query.size();
    due_.push_back({now() + delay_, answers_to(answers_, output_, round_from_, end)});
    round_from_ = end;
  }
  return true;
}

void pty_terminal::pump(double seconds) {
  const double end = now() + seconds;
  while (now() < end && read_once(20)) {
  }
}

// Text that arrived before the call counts as well.
bool pty_terminal::read_until(const std::string& needle, double seconds) {
  const double end = now() + seconds;
  while (output_.find(needle) == std::string::npos && now() < end)
    if (!read_once(20)) break;
  return output_.find(needle) != std::string::npos;
}

void pty_terminal::send(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

// Keeps reading while it waits, because a program blocked on a full pty could not exit.
int pty_terminal::wait_exit(double seconds) {
  const double end = now() + seconds;
  while (child_ > 0 && now() < end) {
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      child_ = -1;
      pump(0.05);
      // A program ended by a signal gives 128 plus its number, so SIGKILL gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (!read_once(20)) {
      // The pty closed: the program is ending.
      int st = 0;
      if (waitpid(child_, &st, 0) == child_) {
        child_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
    }
  }
  return -1;
}

}  // namespace tov::testing
