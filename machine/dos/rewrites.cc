// Rewriting a data file whole: the new text goes to a temporary file created
// exclusively beside it (a named one, since only a rename replaces a file
// whole; named after its run so that one a killed run left is swept), which
// is synced and renamed over the old file only when complete; a temporary
// file left by a failure or an interruption is removed on the way out. The rewrite keeps what the user set: a symbolic
// link stays and the file it names is rewritten, the file's permission bits
// stay, and a read-only file is not replaced. Where the directory takes no
// new file but the file itself may be written, it is rewritten in place.
// The new text is written in the encoding the file was read in.
#include <cerrno>
#include <cstdio>
#include <string>

#include "machine/dos/dos_paths.h"
#include "machine/dos/dos_streams.h"
#include "machine/dos/stream_records.h"
#include "machine/dos/text_streams.h"
#include "machine/system/file_calls.h"
#include "machine/system/temporary_files.h"

namespace tov::machine {

namespace {

// Symbolic links followed at most, as the kernel follows them.
constexpr int link_limit = 40;

// The file that host_path names once its symbolic links are followed (the
// last one may name a file that does not exist yet). False, with errno set,
// for a loop of links or a link that cannot be read.
bool follow_links(std::string host_path, std::string* file) {
  for (int hops = 0; hops <= link_limit; ++hops) {
    file_status st;
    if (fs_lookup_lstat(host_path.c_str(), &st) != 0 || st.kind != file_kind::symbolic_link) {
      *file = host_path;
      return true;
    }
    std::string target;
    if (fs_lookup_link(host_path.c_str(), &target) != 0) return false;
    host_path = !target.empty() && target[0] == '/' ? target
                                                    : parent_directory(host_path) + "/" + target;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

std::FILE* open_rewrite(const char* dos_path) {
  std::string named;
  if (map_dos_path(dos_path, &named) != 0) {
    errno = ENOENT;
    return nullptr;
  }
  std::string target;
  if (!follow_links(named, &target)) return nullptr;
  file_status st;
  const bool exists = fs_stat(target.c_str(), &st) == 0;
  if (exists && st.kind == file_kind::directory) {
    errno = EISDIR;
    return nullptr;
  }
  // A read-only data file (no write bit for its owner, the DOS attribute)
  // is the user's choice: it is not replaced.
  if (exists && (st.permissions & permission_owner_write) == 0) {
    errno = EACCES;
    return nullptr;
  }
  std::FILE* stream = open_temporary_file(target, true);
  if (!stream) {
    // The directory takes no new file: the file itself, when it may be
    // written, is written over from its start.
    if (!exists || (errno != EACCES && errno != EPERM)) return nullptr;
    stream = open_stream(target, open_kind::write_in_place, true, true);
    if (!stream) return nullptr;
    record_of(stream)->in_place = true;
    recall_text_encoding(st.device, st.inode, record_of(stream));
    return stream;
  }
  stream_record* r = record_of(stream);
  // Written in the encoding the file was read in.
  if (exists) recall_text_encoding(st.device, st.inode, r);
  // The old file's permission bits before any byte is written, so the new
  // text is never more open to others than the old.
  if (exists && fs_chmod(r->host_path, static_cast<int>(st.permissions)) != 0) {
    const int err = errno;
    const std::string temp = r->host_path;
    std::fclose(stream);
    fs_unlink(temp.c_str());
    forget_temporary(temp.c_str());
    errno = err;
    return nullptr;
  }
  r->replacement = true;
  return stream;
}

int finish_rewrite(std::FILE* file) {
  if (!file) return 1;
  stream_record* r = record_of(file);
  if (r && r->in_place) {
    // The new text from the start, the old one's rest cut off, then synced.
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    const long length = ok ? fs_lseek(r->fd, 0, SEEK_CUR) : -1;
    if (length < 0 || fs_truncate(r->fd, length) != 0) ok = false;
    return flush_sync_close(file, r) && ok ? 0 : 1;
  }
  if (!r || !r->replacement) {
    if (r) close_committed(file);
    else std::fclose(file);
    return 1;
  }
  const std::string temp = r->host_path;
  const std::string target = r->target_path;
  // The temporary file's identity and encoding, for the file it becomes.
  const uint64_t device = r->opened.device, inode = r->opened.inode;
  const text_encoding encoding = r->encoding;
  const bool byte_order_mark = r->byte_order_mark;
  bool ok = flush_sync_close(file, r);
  if (ok && fs_rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    fs_unlink(temp.c_str());
    forget_temporary(temp.c_str());
    return 1;
  }
  forget_temporary(temp.c_str());
  note_text_encoding(device, inode, encoding, byte_order_mark);
  return fs_sync_parent_directory(target.c_str()) == 0 ? 0 : 1;
}

}  // namespace tov::machine
