// The file system calls of the machine, one wrapper each: the one seam where
// they happen. Every other part of machine/ calls these instead of the C
// library, so a fault can be injected into any of them (fault_injection.h). They loop on EINTR
// (and on short writes) and report failure as the C library does: -1 (or
// false) with errno set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tov::machine {

// What kind of entry a file status describes.
enum class file_kind : uint8_t { regular, directory, symbolic_link, fifo, socket, device, other };

// What the file layer tells of a file: stat(2) in the machine's own terms.
struct file_status {
  file_kind kind;
  uint32_t permissions;  // the mode's permission bits, 07777
  uint64_t size;         // bytes
  int64_t modified;      // modification time, seconds since the epoch
  int64_t modified_ns;   // the same time in nanoseconds since the epoch
  int64_t changed_ns;    // status change (ctime), nanoseconds since the epoch:
                         // set by the kernel at every change, never set back
  uint64_t device;       // the file's identity: device and inode
  uint64_t inode;
  int64_t accessed_ns;   // last access, nanoseconds since the epoch
  uint32_t owner;        // the owner's user id
};

// Permission bits of file_status::permissions and fs_chmod.
inline constexpr uint32_t permission_owner_write = 0200;
inline constexpr uint32_t permission_any_write = 0222;

// How a file is opened.
enum class open_kind : uint8_t {
  read,            // reading
  write_truncate,  // writing, created when missing, emptied when present
  write_new,       // writing, created exclusively: fails if the name exists
  write_in_place,  // writing an existing file from its start: neither created nor emptied
  write_new_private,  // as write_new, readable by its owner only (mode 0600)
  append_private,     // appending, created when missing with mode 0600; every
                      // write goes to the file's end (O_APPEND)
};

// open(2) for a kind of opening, always close-on-exec. The open itself does
// not wait (O_NONBLOCK, so that a FIFO without its other end cannot hold
// it); the descriptor is then made blocking, as files are read and written.
// A new file gets mode 0666 less the umask. A directory is refused for
// reading as for writing (EISDIR), as DOS refuses to open one. Kind "open".
int fs_open(const char* host_path, open_kind kind);

// open(2) with O_TMPFILE: a new file without a name in the directory
// host_dir, for writing, mode 0666 less the umask, close-on-exec. It has a
// name only once fs_link_unnamed gives it one; closed before, it is gone.
// Refused with EOPNOTSUPP where the file system has no such files (EISDIR
// from a kernel without them), and where this host could not name it later
// (neither linkat by descriptor nor /proc/self/fd). Kinds "tmpfile" (a fault
// there stands for a file system without them), then "open".
int fs_open_unnamed(const char* host_dir);

// linkat(2): gives the unnamed file open on fd the name `to`, never
// replacing anything (EEXIST when `to` exists): by its descriptor
// (AT_EMPTY_PATH), or where that is not allowed (ENOENT without the
// capability) through /proc/self/fd. Kind "link", once per attempt.
int fs_link_unnamed(int fd, const char* to);

// A second descriptor of the same open file (close-on-exec), which keeps an
// unnamed file alive after the first one is closed; -1 with errno set.
int fs_duplicate(int fd);

// A stream over an open descriptor, for reading it with the standard
// stream functions ("rb"); the stream owns the descriptor from then on.
// nullptr with errno set when none can be made (the descriptor stays open).
std::FILE* fs_stream(int fd, const char* mode);

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
// not open (the caller started the program with it closed), so that no
// file opened later takes its number and is read as keys or written as
// output. Call before anything else is opened. 0, or -1 when one stays
// closed. Not counted as a kind: it runs before any fault can be armed.
int fs_fill_standard_descriptors();

// read(2). Kind "read".
long fs_read(int fd, void* buffer, std::size_t size);

// Writes all size bytes, looping on short writes. 0 or -1. Kind "write".
int fs_write_all(int fd, const void* buffer, std::size_t size);

// ftruncate(2): the file ends at length. Kind "write".
int fs_truncate(int fd, long length);

// futimens(2): the file's access and modification times, in nanoseconds
// since the epoch. Kind "times".
int fs_set_times(int fd, int64_t accessed_ns, int64_t modified_ns);

// fsync(2). Never retried after a failure. Kind "fsync".
int fs_fsync(int fd);

// close(2). Not retried (the descriptor is gone either way). Kind "close".
int fs_close(int fd);

// lseek(2). Kind "seek".
long fs_lseek(int fd, long offset, int whence);

// rename(2), unlink(2), mkdir(2), chmod(2). Kinds "rename", "unlink",
// "mkdir", "chmod".
int fs_rename(const char* from, const char* to);
int fs_unlink(const char* host_path);

// renameat2(2) with RENAME_NOREPLACE: fails with EEXIST when `to` exists,
// and with EINVAL or ENOSYS where the file system or the kernel cannot
// rename without replacing. Kind "rename".
int fs_rename_noreplace(const char* from, const char* to);

// link(2): a second name for a file; fails with EEXIST when `to` exists.
// Kind "link".
int fs_link(const char* from, const char* to);

// Moves an entry to a new name on the same file system without replacing
// anything: renameat2 with RENAME_NOREPLACE, or, where the file system
// cannot, a hard link under the new name and the old name removed (the new
// one goes again when the old cannot be removed). Fails with EEXIST when
// `to` exists, EXDEV across file systems. Kinds "rename", "link", "unlink".
int fs_move_no_replace(const char* from, const char* to);
int fs_mkdir(const char* host_path, int mode = 0777);
int fs_chmod(const char* host_path, int mode);

// stat(2) and lstat(2). Kind "stat".
int fs_stat(const char* host_path, file_status* st);
int fs_lstat(const char* host_path, file_status* st);

// fstat(2) of an open descriptor. Kind "stat".
int fs_fstat(int fd, file_status* st);

// stat(2) of a copied source just before it is removed, to see that its
// name still holds the file that was copied. Kind "recheck", kept apart so
// that a test can act (or fail the call) exactly between a copy's flush
// and the removal of its source.
int fs_recheck_stat(const char* host_path, file_status* st);

// access(2) with X_OK, for the program search: 0 when the file may be
// executed. Kind "stat".
int fs_executable(const char* host_path);

// The names in a directory, "." and ".." included, in the order the host
// returns them. Kind "opendir".
int fs_list_directory(const char* host_path, std::vector<std::string>* names);

// Syncs the directory that holds host_path (opens it, fsync, close).
// Kinds "open", "fsync", "close".
int fs_sync_parent_directory(const char* host_path);

// The lookups of the path mapping: lstat of a candidate name and the listing
// of a directory, both counted as kind "lookup", so that faults injected into
// the calls an operation makes are not consumed by its path mapping.
int fs_lookup_lstat(const char* host_path, file_status* st);
int fs_lookup_list(const char* host_path, std::vector<std::string>* names);

// readlink(2): what the symbolic link at host_path names. Counted as kind
// "lookup" with the path mapping's own look-ups.
int fs_lookup_link(const char* host_path, std::string* target);

// realpath(3): the absolute path of an existing directory with every
// symbolic link, "." and ".." resolved. Counted as kind "lookup".
int fs_lookup_real_directory(const char* host_path, std::string* real);

// A look at a file's first bytes only (a picture's header, for the line
// that names the file in hand): open a regular file for reading without
// waiting (a FIFO, device or directory is refused with ENXIO or EISDIR),
// read at an offset (pread), close; the file's access time is left as it
// was where the user owns the file. Kind "peek" for all three, kept apart
// so that the look does not shift the counts of the operations around it.
int fs_peek_open(const char* host_path);
long fs_peek_read(int fd, uint64_t offset, void* buffer, std::size_t size);
void fs_peek_close(int fd);

// The listing of a directory that is searched for stale temporary files
// before a new one is made there, and lstat(2) of a candidate. Kind "sweep".
int fs_sweep_list(const char* host_path, std::vector<std::string>* names);
int fs_sweep_lstat(const char* host_path, file_status* st);

// This process's id (for the names of temporary files).
int process_id();

// The current directory as an absolute host path; "" when it cannot be told.
std::string current_directory();

// This boot of the host: /proc/sys/kernel/random/boot_id without its
// dashes (32 hexadecimal digits), "" when it cannot be read. Read once.
const std::string& host_boot_id();

// This process's PID namespace: the inode of /proc/self/ns/pid, 0 when it
// cannot be read. Read once. Process ids count only within it.
uint64_t pid_namespace_id();

// The directory part of a host path ("." when there is none, "/" for a name
// in the root).
std::string parent_directory(std::string path);

// The last component of a host path, its trailing slashes dropped (the
// whole path when it has no slash).
std::string host_name_of(std::string path);

}  // namespace tov::machine
