// Fault injection into the file layer's calls, for tests: the n-th call of a
// kind fails with a chosen errno, without special privileges.
#pragma once

namespace tov::machine {

// The n-th call (counted from 1, from now on) of the named kind fails with
// err (EINTR is retried as a real one would be). Kinds: "open", "read",
// "write", "fsync", "close", "seek", "rename", "unlink", "mkdir", "chmod",
// "stat", "opendir", and "lookup" (the path mapping's own look-ups, kept
// apart so they do not shift the counts).
void inject_fault(const char* kind, int nth, int err);
void clear_faults();

// Arms the faults listed in the environment variable TOV_FAULTS,
// "kind:n:errno,..." (errno as a number or a name such as EIO), so a whole
// run can be tested. Called once at machine start. Only a test build has
// this switch (the build option TOV_FAULT_SWITCH); elsewhere TOV_FAULTS is
// ignored and no file call fails but by itself.
void load_faults_from_environment();

// True when this build has the switch above.
bool fault_switch_built();

// True when a call of this kind is to fail now; errno is then set to its
// error. The file layer asks this before each call it makes.
bool fault_fires(const char* kind);

}  // namespace tov::machine
