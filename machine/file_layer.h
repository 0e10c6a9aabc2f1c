// The one place where file system calls happen. Everything that opens,
// reads, writes, syncs, renames, removes or creates goes through here, so a
// test can make any call fail (the N-th call of a kind, with a chosen errno).
// errno becomes a DOS-like code here and nowhere above.
#pragma once

#include <cstdio>

namespace tov::machine {

// Opens a file named by a DOS path (mapped as host paths are: "\" and "/"
// separate, a drive is refused, components match without regard to ASCII
// case when no exact match exists, names converted from CP932).
// mode: "r", "w", "rb", "wb", or "wbx" (create exclusively, fail if the name
// exists). Text modes turn CR LF into LF and stop at Ctrl-Z when reading and
// turn LF into CR LF when writing. Returns nullptr on failure.
std::FILE* open_dos_file(const char* dos_path, const char* mode);

// Finishes a file opened for writing: flushes the stream, syncs the file to
// disk, closes it, and syncs its directory. Returns 0 when every step
// succeeded, 1 otherwise (the stream is closed in either case).
int commit_and_close(std::FILE* file);

// Opens a temporary file created exclusively beside dos_path, to be renamed
// over it by commit_replacement. Text mode. Returns nullptr on failure.
std::FILE* open_replacement(const char* dos_path);

// Flushes, syncs and closes the temporary file, renames it over the file it
// replaces and syncs the directory. Returns 0 on success, 1 on failure; on
// failure the temporary file is removed and the old file is left whole.
int commit_replacement(std::FILE* file);

// Removes the temporary files of replacements that were never committed.
// Registered with atexit by the first open_replacement. Async-signal-safe
// (unlink on fixed arrays only), so a fatal signal's handler may call it too.
void remove_leftover_replacements();

// Fault injection for tests. The n-th call (counted from 1, from now on) of
// the named kind fails with err (EINTR is retried as a real one would be).
// Kinds: "open", "read", "write", "fsync", "close", "seek", "rename",
// "unlink", "mkdir", "chmod", "stat", "opendir", and "lookup" (the path
// mapping's own look-ups, kept apart so they do not shift the counts).
void inject_fault(const char* kind, int nth, int err);
void clear_faults();

// Arms the faults listed in the environment variable TOV_FAULTS,
// "kind:n:errno,..." (errno as a number or a name such as EIO), so a whole
// run can be tested. Called once at machine start.
void load_faults_from_environment();

}  // namespace tov::machine
