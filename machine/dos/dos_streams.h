// The C streams of DOS paths, as the platform's file operations hand them to
// the logic: opened by DOS path and stdio mode, text mode translating DOS
// text, closed with the file committed to disk, and whole-file rewrites
// that replace a data file only when the new one is complete.
#pragma once

#include <cstdio>

namespace tov::machine {

// Opens a file named by a DOS path (mapped as host paths are: "\" and "/"
// separate, a drive is refused, components match without regard to ASCII
// case when no exact match exists, names converted from CP932).
// mode: "r", "w", "rb", "wb", or "wbx" (create exclusively, fail if the name
// exists). Text modes turn CR LF into LF and stop at Ctrl-Z when reading and
// turn LF into CR LF when writing; a UTF-8 file is read as its CP932 bytes
// (text_streams.h). Returns nullptr on failure.
std::FILE* open_dos_file(const char* dos_path, const char* mode);

// The line (from 1) of a text file's character that CP932 cannot hold, at
// which its reading stopped with a read error (text_streams.h); 0 when the
// reading stopped for no such character. Asked before the stream is closed.
long text_refused_line(std::FILE* file);

// Finishes a file opened for writing: flushes the stream, syncs the file to
// disk, closes it, and syncs its directory. Returns 0 when every step
// succeeded, 1 otherwise (the stream is closed in either case).
int close_committed(std::FILE* file);

// Opens a temporary file created exclusively beside the file dos_path names
// (through its symbolic links), with that file's permission bits, to be
// renamed over it by finish_rewrite. Text mode. Returns nullptr on failure,
// and for a read-only file (errno EACCES), which is not replaced. Where the
// directory takes no new file, the file itself is opened to be rewritten in
// place.
std::FILE* open_rewrite(const char* dos_path);

// Flushes, syncs and closes the temporary file, renames it over the file it
// replaces and syncs the directory (in place: flushes, cuts the file after
// the new text and syncs it). Returns 0 on success, 1 on failure; on
// failure the temporary file is removed and the old file is left whole.
int finish_rewrite(std::FILE* file);

}  // namespace tov::machine
