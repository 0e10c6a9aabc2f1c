// Test helper: the names of TOV's named temporary files, made here from the
// host's own facts (its boot id, this process's PID namespace), so that a
// test can lay out files of this run, of ended runs, of other boots and of
// other namespaces, and find those a run left.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tov::testing {

// This boot's id as /proc/sys/kernel/random/boot_id holds it, without its
// dashes; "" when it cannot be read.
std::string boot_id_digits();

// The inode of /proc/self/ns/pid: this process's PID namespace; 0 when unknown.
uint64_t pid_namespace_inode();

// ".tov-BOOT-NAMESPACE-PID-SERIAL.tmp".
std::string temporary_name(const std::string& boot, uint64_t pid_namespace, long pid, unsigned serial);

// A process id that no process of this PID namespace has now: one that ran
// and ended.
pid_t ended_process();

// True for a name of TOV's temporary files, in the form above or in the
// older ".tov-PID-N.tmp".
bool is_temporary_name(const std::string& name);

// The names of TOV's temporary files in a directory, sorted.
std::vector<std::string> temporaries_in(const std::string& dir);

}  // namespace tov::testing
