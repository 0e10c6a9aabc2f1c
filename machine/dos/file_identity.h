// What identifies a file that a copy read: its device and inode, its size,
// its modification time and its status-change time when the copy opened it.
// Checked again before the source is removed, so that a move never deletes
// a file it did not copy (one put in the source's place, one that grew, or
// one edited in place with its modification time put back, which only the
// status-change time shows: no program can set that back).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tov::machine {

struct file_identity {
  uint64_t device;      // the file system
  uint64_t inode;       // the file in it
  uint64_t size;        // bytes
  int64_t modified_ns;  // last modification, nanoseconds since the epoch
  int64_t changed_ns;   // last status change (ctime), nanoseconds since the epoch
};

// The identity of the file a stream of DOS paths reads, as it was when the
// stream was opened. False for another stream.
bool identity_of_stream(std::FILE* stream, file_identity* identity);

// True when the DOS path, looked up exactly (its own name, or the long name
// of its alias, never another letter case), names a regular file of that
// identity now.
bool still_same_file(const char* dos_path, const file_identity& identity);

// The identity of the regular file the DOS path names now, looked up as
// still_same_file looks: what a copy was when it was made. False when it
// names none.
bool identity_of_file(const char* dos_path, file_identity* identity);

// The identity of the entry at a host path itself (a symbolic link is not
// followed); false when there is none.
bool identity_of_entry(const std::string& host_path, file_identity* identity);

// True when both identities are of one file, unchanged.
bool same_identity(const file_identity& a, const file_identity& b);

}  // namespace tov::machine
