// Fault injection into the file layer's calls, for tests: the n-th call of a
// kind fails with a chosen errno, without special privileges.
#pragma once

namespace tov::machine {

// The n-th call (counted from 1, from now on) of the named kind fails with
// err (EINTR is retried as a real one would be). Kinds: "open", "read",
// "write", "fsync", "close", "seek", "rename", "link", "unlink", "mkdir",
// "chmod", "stat", "times", "opendir", "lookup" (the path mapping's own look-ups,
// kept apart so they do not shift the counts), "recheck" (the look at a
// copied source just before its removal), "sweep" (the search for stale
// temporary files: the listing and the look at each candidate), "tmpfile"
// (the creation of an unnamed temporary file, before its "open": EOPNOTSUPP
// there stands for a file system without such files) and "peek" (the look
// at a picture's header).
void inject_fault(const char* kind, int nth, int err);
void clear_faults();

// While one lives, the calls made count as kinds of its scope: "journal"
// makes a write count as "journal.write", so that the calls of an
// operation of its own (the journal, the Trash, the undo record's looks)
// can be failed apart and never shift the counts of the plain kinds.
// Scopes do not nest in name: the innermost one counts.
class fault_scope {
 public:
  explicit fault_scope(const char* scope);
  ~fault_scope();
  fault_scope(const fault_scope&) = delete;
  fault_scope& operator=(const fault_scope&) = delete;

 private:
  const char* outer_;
};

// The n-th call of the named kind first runs hook, then goes on as usual:
// a test acts at an exact point of an operation (between a copy's flush and
// the removal of its source, for "recheck").
void inject_hook(const char* kind, int nth, void (*hook)());

// The errno value of a fault that kills the process with SIGKILL instead of
// failing the call ("KILL" in TOV_FAULTS): a run cut off at an exact point.
inline constexpr int fault_kill = -9;

// The errno value of a fault that stops the process with SIGSTOP and, once
// it is continued, lets the call go on as usual ("STOP" in TOV_FAULTS): a
// test sends a signal of its own while the run stands at an exact point.
inline constexpr int fault_stop = -19;

// Arms the faults listed in the environment variable TOV_FAULTS,
// "kind:n:errno,..." (errno as a number, a name such as EIO, KILL or STOP), so a
// whole run can be tested. Called once at machine start. Only a test build
// has this switch (the build option TOV_FAULT_SWITCH); elsewhere TOV_FAULTS
// is ignored and no file call fails but by itself.
void load_faults_from_environment();

// True when this build has the switch above.
bool fault_switch_built();

// True when a call of this kind is to fail now; errno is then set to its
// error. The file layer asks this before each call it makes.
bool fault_fires(const char* kind);

}  // namespace tov::machine
