// Running a child program for transcript tests.
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// Starts a child with fork and execve and gathers what it prints until both of its output pipes
// reach end of file. One poll loop feeds standard input and drains the two outputs as each becomes
// ready, so neither output is left waiting for the other to end. The exit status is collected only
// after the loop, once the output is complete.
extern char** environ;

namespace tov::testing {

std::string tov_binary() {
#ifdef TOV_BINARY
  return TOV_BINARY;
#else
  return "tov";
#endif
}

program_result run_program(const std::vector<std::string>& argv, const std::string& stdin_bytes,
                           const std::string& cwd, const std::vector<std::string>& env,
                           const std::string& stdin_file) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    if (!stdin_file.empty()) {
      int fd = open(stdin_file.c_str(), O_RDONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      close(fd);
    } else {
      dup2(in_pipe[0], 0);
    }
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child's own copy of in_pipe's write end has to go too, or reading standard input would
    // never reach end of file.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // No PATH search is made, and a relative argv[0] is resolved after the chdir above. Code 127
    // marks a failed start, 126 a failed set-up.
    execve(args[0], args.data(), environ);
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // A child that stops reading early then makes write return -1, which ends the feeding below,
  // instead of raising a signal that kills the test.
  signal(SIGPIPE, SIG_IGN);
  program_result result{0, {}, {}};
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (!stdin_file.empty() || stdin_bytes.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (poll(fds, n, -1) < 0) continue;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        ssize_t w = write(in_fd, stdin_bytes.data() + written, stdin_bytes.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 || written == stdin_bytes.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
      if (r > 0) {
        sink.append(buf, static_cast<size_t>(r));
      } else {
        close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  // Both outputs can close with input still unsent; a child still reading needs end of file here,
  // or waitpid could wait forever.
  if (in_fd >= 0) close(in_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace tov::testing
