// The identity of a copy's source, taken when it is opened and compared
// again just before it is removed; and that of a copy when it is made and of
// a file put into the Trash, compared again before either is taken back.
#include "machine/dos/file_identity.h"

#include <string>

#include "machine/dos/dos_paths.h"
#include "machine/dos/stream_records.h"
#include "machine/system/file_calls.h"

namespace tov::machine {

namespace {

file_identity identity_of(const file_status& st) {
  return {st.device, st.inode, st.size, st.modified_ns, st.changed_ns};
}

}  // namespace

bool identity_of_stream(std::FILE* stream, file_identity* identity) {
  const stream_record* r = record_of(stream);
  if (!r) return false;
  *identity = identity_of(r->opened);
  return true;
}

bool still_same_file(const char* dos_path, const file_identity& identity) {
  file_identity now;
  return identity_of_file(dos_path, &now) && same_identity(now, identity);
}

bool identity_of_file(const char* dos_path, file_identity* identity) {
  std::string host;
  if (!dos_path || map_dos_path(dos_path, &host, last_component::exact) != 0) return false;
  file_status st;
  if (fs_recheck_stat(host.c_str(), &st) != 0 || st.kind != file_kind::regular) return false;
  *identity = identity_of(st);
  return true;
}

bool identity_of_entry(const std::string& host_path, file_identity* identity) {
  file_status st;
  if (fs_lstat(host_path.c_str(), &st) != 0) return false;
  *identity = identity_of(st);
  return true;
}

bool same_identity(const file_identity& a, const file_identity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified_ns == b.modified_ns &&
         a.changed_ns == b.changed_ns;
}

}  // namespace tov::machine
