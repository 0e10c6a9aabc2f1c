// Start-up benchmark: a program run on a pseudo-terminal that answers its
// queries as a chosen terminal does (or not at all), timed from its start
// to the end of the first picture it sends (the end of its first sixel
// image or of its last kitty image chunk), with the bytes it wrote by then.
// After the picture it is sent one key, for programs that wait for one.
//   terminal_start_bench PROFILE ROUNDS COMMAND [ARG...]
// PROFILE: xterm-vt340 (version, DA1 with sixel), kitty (graphics reply,
// version, keyboard protocol, cell size, DA1) or silent (no answer). A terminal of a profile answers each query it knows
// at once, as the real one does, in the order asked, when the device
// attributes query that ends a round of queries comes (the recorded
// answers of tests/support/terminal_answers).
// Prints the median milliseconds and the median bytes.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/timing.h"
#include "tests/support/terminal_answers.h"

namespace {

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The answers of a profile; empty for silent.
std::vector<tov::testing::terminal_answer> answers_of(const std::string& profile) {
  if (profile == "xterm-vt340") return tov::testing::xterm_vt340_answers;
  if (profile == "kitty") return tov::testing::kitty_answers;
  return {};
}

// True when the output holds a whole picture: a sixel image ended, or a
// kitty transmission's last chunk.
bool picture_done(const std::string& out) {
  size_t dcs = out.find("\x1bP");
  if (dcs != std::string::npos && out.find("\x1b\\", dcs) != std::string::npos) return true;
  size_t last = out.find("\x1b_G");
  while (last != std::string::npos) {
    const size_t end = out.find("\x1b\\", last);
    if (end == std::string::npos) return false;
    const std::string keys = out.substr(last + 3, out.find(';', last) < end ? out.find(';', last) - last - 3 : end - last - 3);
    if (("," + keys + ",").find(",m=0,") != std::string::npos) return true;
    last = out.find("\x1b_G", end);
  }
  return false;
}

// One run: milliseconds to the picture (-1 when none came) and the bytes by then.
std::pair<double, size_t> run_once(const std::vector<tov::testing::terminal_answer>& answers, char** argv) {
  struct winsize size {};
  size.ws_col = 80;
  size.ws_row = 25;
  size.ws_xpixel = 640;
  size.ws_ypixel = 400;
  int master = -1;
  const double start = now_ms();
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return {-1, 0};
  if (child == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  std::string out;
  double done = -1;
  size_t bytes = 0;
  size_t round_from = 0;  // where the queries not yet answered start
  bool keyed = false;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    int r = poll(&p, 1, done < 0 ? 5000 : 200);
    if (r <= 0) {
      if (done >= 0 && !keyed) {
        (void)!write(master, "x", 1);
        keyed = true;
        continue;
      }
      break;
    }
    char buffer[65536];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
    for (size_t fence;
         !answers.empty() && (fence = out.find(tov::testing::attributes_query, round_from)) != std::string::npos;) {
      const size_t end = fence + tov::testing::attributes_query.size();
      const std::string replies = tov::testing::answers_to(answers, out, round_from, end);
      (void)!write(master, replies.data(), replies.size());
      round_from = end;
    }
    if (done < 0 && picture_done(out)) {
      done = now_ms() - start;
      bytes = out.size();
    }
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(master);
  return {done, bytes};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: terminal_start_bench PROFILE ROUNDS COMMAND [ARG...]\n", stderr);
    return 2;
  }
  const std::vector<tov::testing::terminal_answer> answers = answers_of(argv[1]);
  const int rounds = std::max(1, std::atoi(argv[2]));
  std::vector<double> times, sizes;
  for (int i = 0; i < rounds; ++i) {
    auto [ms, bytes] = run_once(answers, argv + 3);
    if (ms < 0) {
      std::fprintf(stderr, "terminal_start_bench: no picture from %s\n", argv[3]);
      return 1;
    }
    times.push_back(ms);
    sizes.push_back(static_cast<double>(bytes));
  }
  std::printf("%.1f %.0f\n", tov::bench::median(times), tov::bench::median(sizes));
  return 0;
}
