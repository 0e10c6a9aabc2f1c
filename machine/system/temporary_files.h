// The named temporary files of this run that must not outlive it: written
// beside a file they are to replace (or, where the file system has no
// unnamed files, to become), and removed on every way out (normal end,
// exit, an ending signal) unless they were renamed into place first. Their
// names say whose they are, so that a later run removes only those left by
// runs that have ended, and nothing else.
#pragma once

#include <string>

namespace tov::machine {

// The name of a temporary file of this run:
// ".tov-BOOT-NAMESPACE-PID-N.tmp", with this boot's id (32 hexadecimal
// digits), the id of this process's PID namespace and its process id in it
// (the three together name this run on this host), and N counting the
// run's temporary files.
std::string temporary_name();

// Removes the temporary files in a host directory that runs which have
// ended left behind (killed, or the machine lost power): regular files
// owned by this user, named as temporary_name names them, of this boot and
// this PID namespace, whose process no longer exists. Nothing else is ever
// removed: not a name of another form, not a file of another boot (another
// host's over a network file system, or one from before a reboot, whose
// run cannot be told apart), not one of another PID namespace (a container,
// whose process ids say nothing here), not another user's, not a link or a
// directory. Failures are passed over: a file that cannot be removed stays.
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
