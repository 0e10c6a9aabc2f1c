// The loader's worker threads: as many as the processors the affinity mask
// allows, and every part of a job run once. Each case runs in a child
// process of its own, since the workers are started once for a process's
// life.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "loader/picture/workers.h"
#include "machine/system/processors.h"
#include "tests/support/affinity.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

// In a child restricted to cpus (all of the mask when empty): starts two
// workers, then all there may be, runs jobs of more parts than threads,
// and exits with the count, or 100 when a part ran other than once a job.
int workers_under(const std::vector<int>& cpus) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!cpus.empty()) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int cpu : cpus) CPU_SET(cpu, &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(101);
    }
    // Two first, then all there may be; a job of more parts than threads
    // before and after.
    const int two = start_workers(2);
    if (two > 2) _exit(103);
    std::vector<std::atomic<int>> runs(static_cast<size_t>(2 * max_workers));
    auto job = [&](int parts) {
      run_on_workers(parts, [&](int part) { runs[static_cast<size_t>(part)].fetch_add(1); });
    };
    job(2 * max_workers);
    const int count = start_workers();
    for (int round = 0; round < 3; ++round) job(2 * max_workers);
    for (int part = 0; part < 2 * max_workers; ++part)
      if (runs[static_cast<size_t>(part)].load() != 4) _exit(100);
    _exit(start_workers() == count ? count : 102);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// One processor allowed: no worker threads beside the caller; two: one
// beside it; the whole mask: a thread for each processor, up to the most.
// Every part of a job runs once, however many threads there are.
TEST(WorkersTest, CountFollowsTheAffinityMask) {
  const std::vector<int> allowed = allowed_processors();
  ASSERT_FALSE(allowed.empty());
  // A CPU quota may allow fewer than the mask.
  const int usable = std::min(machine::usable_processors(), max_workers);
  EXPECT_EQ(workers_under({allowed.back()}), 1);
  if (allowed.size() >= 2) {
    EXPECT_EQ(workers_under({allowed[0], allowed[1]}), std::min(2, usable));
  }
  EXPECT_EQ(workers_under({}), usable);
}

}  // namespace
}  // namespace tov::testing
