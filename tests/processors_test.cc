// The processors the process may use: its affinity mask, and the CPU quotas
// of its control group and the groups above it (files laid out as the
// kernel shows them, in the test's directory).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/system/processors.h"
#include "tests/support/affinity.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

using machine::processors_of_cpu_max;
using machine::usable_processors;

// A quota line of cpu.max gives its whole processors, rounded up; "max",
// nothing, or what is no quota sets no limit (0).
TEST(ProcessorsTest, QuotaLinesGiveWholeProcessors) {
  struct line_case {
    const char* line;
    int processors;
  };
  const line_case cases[] = {
      {"max 100000\n", 0},     {"150000 100000\n", 2}, {"100000 100000\n", 1},
      {"100001 100000\n", 2},  {"1000 100000\n", 1},   {"400000 50000\n", 8},
      {"250000\n", 3},         {"", 0},                {"0 100000\n", 0},
      {"-1 100000\n", 0},      {"many 100000\n", 0},   {"  200000 100000", 2},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(processors_of_cpu_max(c.line), c.processors);
  }
}

// Restricted to one processor, and to two, the process may use that many.
TEST(ProcessorsTest, AffinityMaskLimitsTheCount) {
  const std::vector<int> allowed = allowed_processors();
  ASSERT_FALSE(allowed.empty());
  const int all = usable_processors();
  EXPECT_GE(all, 1);
  EXPECT_LE(all, static_cast<int>(allowed.size()));
  {
    pinned one({allowed.back()});
    EXPECT_EQ(usable_processors(), 1);
  }
  if (allowed.size() >= 2) {
    pinned two({allowed[0], allowed[1]});
    EXPECT_EQ(usable_processors(), 2);
  }
  EXPECT_EQ(usable_processors(), all);
}

class ProcessorsQuotaTest : public MachineTest {};

// The tightest quota along the group's path counts, in the unified
// hierarchy and in a v1 "cpu" controller, never more than the mask allows;
// a group named but missing under the mount (a container that sees only
// its own groups) is limited by the mount's own files.
TEST_F(ProcessorsQuotaTest, TightestQuotaAlongTheGroupCounts) {
  const int mask = static_cast<int>(allowed_processors().size());
  make_dir("v2");
  make_dir("v2/app.slice");
  make_dir("v2/app.slice/run");
  make_dir("v1");
  make_dir("v1/box");
  struct quota_case {
    const char* what;
    const char* groups;            // as /proc/self/cgroup
    const char* v2_root;           // cpu.max of the root, the slice and the run group
    const char* v2_slice;
    const char* v2_run;
    const char* v1_quota;          // cpu.cfs_quota_us and cpu.cfs_period_us of v1/box
    const char* v1_period;
    int limit;                     // 0: the mask alone
  };
  const quota_case cases[] = {
      {"no limits", "0::/app.slice/run\n", "max 100000", "max 100000", "max 100000", "-1", "100000", 0},
      {"own group", "0::/app.slice/run\n", "", "max 100000", "150000 100000", "-1", "100000", 2},
      {"group above is tighter", "0::/app.slice/run\n", "", "50000 100000", "300000 100000", "-1", "100000", 1},
      {"root group", "0::/\n", "250000 100000", "", "", "-1", "100000", 3},
      {"missing group, the mount's own", "0::/elsewhere/run\n", "100000 100000", "", "", "-1", "100000", 1},
      {"v1 cpu controller", "5:cpuacct,cpu:/box\n2:memory:/box\n", "", "", "", "200000", "100000", 2},
      {"v1 without quota", "5:cpu,cpuacct:/box\n", "", "", "", "-1", "100000", 0},
      {"v1 line of another controller", "5:cpuset:/box\n", "", "", "", "100000", "100000", 0},
      {"both, the tighter", "0::/app.slice/run\n5:cpu:/box\n", "", "", "400000 100000", "100000", "100000", 1},
      {"no group list", "", "100000 100000", "", "", "100000", "100000", 0},
  };
  for (const quota_case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("groups", c.groups);
    write_file("v2/cpu.max", c.v2_root);
    write_file("v2/app.slice/cpu.max", c.v2_slice);
    write_file("v2/app.slice/run/cpu.max", c.v2_run);
    write_file("v1/box/cpu.cfs_quota_us", c.v1_quota);
    write_file("v1/box/cpu.cfs_period_us", c.v1_period);
    const int expected = c.limit ? std::min(mask, c.limit) : mask;
    EXPECT_EQ(usable_processors((dir + "/groups").c_str(), (dir + "/v2").c_str(), (dir + "/v1").c_str()),
              expected);
  }
  // The group list unreadable: the mask alone.
  EXPECT_EQ(usable_processors((dir + "/absent").c_str(), (dir + "/v2").c_str(), (dir + "/v1").c_str()), mask);
}

}  // namespace
}  // namespace tov::testing
