// Rewriting a data file whole: the new text goes to a temporary file created
// exclusively beside it, which is synced and renamed over the old file only
// when complete; a temporary file left by a failure or an interruption is
// removed on the way out.
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "machine/dos/dos_paths.h"
#include "machine/dos/dos_streams.h"
#include "machine/dos/stream_records.h"
#include "machine/host/file_calls.h"
#include "machine/host/temporary_files.h"

namespace tov::machine {

std::FILE* open_rewrite(const char* dos_path) {
  std::string target;
  if (map_dos_path(dos_path, &target) != 0) {
    errno = ENOENT;
    return nullptr;
  }
  const std::string dir = parent_directory(target);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    const unsigned tag = (static_cast<unsigned>(process_id()) * 2654435761u) ^
                         static_cast<unsigned>(std::time(nullptr)) ^ (++counter * 40503u);
    std::snprintf(name, sizeof name, ".tov-%08x.tmp", tag);
    const std::string temp = dir + "/" + name;
    std::FILE* stream = open_stream(temp, open_kind::write_new, true, true);
    if (!stream) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    stream_record* r = record_of(stream);
    if (!store_path(r->target_path, target)) {
      std::fclose(stream);
      fs_unlink(temp.c_str());
      errno = ENAMETOOLONG;
      return nullptr;
    }
    r->replacement = true;
    remember_temporary(r->host_path);
    return stream;
  }
  return nullptr;
}

int finish_rewrite(std::FILE* file) {
  if (!file) return 1;
  stream_record* r = record_of(file);
  if (!r || !r->replacement) {
    if (r) close_committed(file);
    else std::fclose(file);
    return 1;
  }
  const std::string temp = r->host_path;
  const std::string target = r->target_path;
  bool ok = flush_sync_close(file, r);
  if (ok && fs_rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    fs_unlink(temp.c_str());
    forget_temporary(temp.c_str());
    return 1;
  }
  forget_temporary(temp.c_str());
  return fs_sync_parent_directory(target.c_str()) == 0 ? 0 : 1;
}

}  // namespace tov::machine
