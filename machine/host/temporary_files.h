// The temporary files of this run that must not outlive it: written beside
// a file they are to replace, and removed on every way out (normal end,
// exit, an ending signal) unless they were renamed into place first.
#pragma once

namespace tov::machine {

// Notes a temporary file (a host path); the first call registers the
// removal at exit. Room for a few at a time; more are not noted.
void remember_temporary(const char* host_path);

// The temporary file was renamed or removed: nothing to do on the way out.
void forget_temporary(const char* host_path);

// Removes every temporary file still noted. Async-signal-safe (unlink on
// fixed arrays only), so a fatal signal's handler may call it.
void remove_temporaries();

}  // namespace tov::machine
