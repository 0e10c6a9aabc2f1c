// Writing a buffer to a file descriptor whole: the one loop the host, the
// terminal and the keyboard use for their direct writes.
#pragma once

#include <string_view>

namespace tov::machine {

// Writes all of bytes to fd, going on after interruptions and short
// writes; false when a write fails. Only calls write(2), so it is safe in a
// signal handler.
bool write_whole(int fd, std::string_view bytes);

}  // namespace tov::machine
