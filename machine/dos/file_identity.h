// What identifies a file that a copy read: its device and inode, its size,
// its modification time and its status-change time when the copy opened it.
// Checked again before the source is removed, so that a move never deletes
// a file it did not copy (one put in the source's place, one that grew, or
// one edited in place with its modification time put back, which only the
// status-change time shows: no program can set that back).
#pragma once

#include <cstdint>
#include <cstdio>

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

}  // namespace tov::machine
