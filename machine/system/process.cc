// fork, exec and waitpid for program start.
#include "machine/system/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tov::machine {

namespace {

// Waits for the child, looping on EINTR. Returns its exit code, 128 plus the
// signal number when a signal ended it, or -1 when the wait failed.
int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int run_program(const std::string& host_path, std::vector<std::string>& args) {
  std::vector<char*> vector;
  for (std::string& a : args) vector.push_back(a.data());
  vector.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    // The child: default signal mask, then the program; on failure the
    // errno goes to the parent and the child ends without running atexit.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::close(report[0]);
    ::execv(host_path.c_str(), vector.data());
    const int err = errno;
    ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int result = -1;
  if (child > 0) {
    int err = 0;
    ssize_t n;
    do {
      n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    const int code = wait_for(child);
    result = n > 0 ? -1 : code;
  }
  ::close(report[0]);
  return result;
}

}  // namespace tov::machine
