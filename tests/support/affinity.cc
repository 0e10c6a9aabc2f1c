// The affinity helper of the tests.
#include "tests/support/affinity.h"

#include <gtest/gtest.h>

namespace tov::testing {

std::vector<int> allowed_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
  return allowed;
}

// The old mask is saved before it is narrowed, because the destructor puts it back. Pid 0 is the
// calling thread, so threads already running keep their masks. An empty list fails the last
// expectation, as the kernel refuses an empty mask.
pinned::pinned(const std::vector<int>& cpus) {
  EXPECT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  EXPECT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
}

pinned::~pinned() { sched_setaffinity(0, sizeof saved_, &saved_); }

}  // namespace tov::testing
