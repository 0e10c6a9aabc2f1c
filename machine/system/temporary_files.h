// The temporary files of this run that must not outlive it: written beside
// a file they are to replace, and removed on every way out (normal end,
// exit, an ending signal) unless they were renamed into place first.
#pragma once

#include <string>

namespace tov::machine {

// The name of a temporary file of this run, ".tov-PID-N.tmp" (N counts the
// run's temporary files), by which a later run knows it and its run.
std::string temporary_name();

// Removes the temporary files in a host directory that runs which have
// ended left behind (killed, or the machine lost): names of the form
// temporary_name gives whose process no longer exists. Failures are passed
// over: a file that cannot be removed stays for a later run.
void remove_stale_temporaries(const std::string& host_dir);

// Notes a temporary file (a host path); the first call registers the
// removal at exit. Room for a few at a time; more are not noted.
void remember_temporary(const char* host_path);

// The temporary file was renamed or removed: nothing to do on the way out.
void forget_temporary(const char* host_path);

// Removes every temporary file still noted. Async-signal-safe (unlink on
// fixed arrays only), so a fatal signal's handler may call it.
void remove_temporaries();

}  // namespace tov::machine
