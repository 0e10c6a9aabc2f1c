// The times of a copy's source set on the copy through the file layer.
#include "machine/dos/file_times.h"

#include "machine/dos/stream_records.h"
#include "machine/system/file_calls.h"

namespace tov::machine {

int keep_times(std::FILE* target, std::FILE* source) {
  const stream_record* from = record_of(source);
  const stream_record* to = record_of(target);
  if (!from || !to || !to->writing) return 1;
  if (std::fflush(target) != 0) return 1;
  return fs_set_times(to->fd, from->opened.accessed_ns, from->opened.modified_ns) == 0 ? 0 : 1;
}

}  // namespace tov::machine
