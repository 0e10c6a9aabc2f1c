// How many processors this process may use at once: the ones its affinity
// mask allows (taskset, a container's cpuset), and no more than the CPU time
// its control group's quota grants (a container's --cpus), so that work is
// not split into more threads than can run side by side.
#pragma once

namespace tov::machine {

// The processors of the affinity mask, fewer when a CPU quota of the
// process's control group or of a group above it allows less (the quota
// over its period, rounded up); at least 1. Read afresh on every call.
int usable_processors();

// The same with the control group facts read from given places: the
// process's group list in the form of /proc/self/cgroup, and the roots
// where the unified (v2) hierarchy and the v1 "cpu" controller are mounted.
int usable_processors(const char* group_list, const char* unified_root, const char* cpu_v1_root);

// The whole processors a quota line of cpu.max allows ("max 100000" or
// "150000 100000"; the period may be left out, 100000): the quota over the
// period, rounded up, at least 1; 0 when the line sets no limit or cannot be
// read.
int processors_of_cpu_max(const char* line);

}  // namespace tov::machine
