// errno as a DOS error code: the one place where that happens.
#include "machine/dos/dos_errors.h"

#include <cerrno>

namespace tov::machine {

// Folds host errno values into a few DOS codes through one switch that keeps no state; only ENOENT
// consults context, so a missing file gives 2 to a deletion but 3 to a directory search.
uint16_t dos_error_from_errno(int err, errno_context context) {
  switch (err) {
    case ENOENT:
      return context == errno_context::file ? dos_file_not_found : dos_path_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_path_not_found;
    case EEXIST:
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
      return dos_access_denied;
    case EROFS:
      return dos_write_protected;
    case EMFILE:
    case ENFILE:
      return dos_too_many_files;
    case ENOMEM:
      return dos_no_memory;
    case ENOSPC:
    case EDQUOT:
      return dos_write_fault;
    // An unlisted errno, even 0, still becomes failure 31, so call this only after a failure.
    default:
      return dos_general_failure;
  }
}

}  // namespace tov::machine
