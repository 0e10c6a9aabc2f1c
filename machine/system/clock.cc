// The local time now, written as ISO 8601 text.
#include "machine/system/clock.h"

#include <cstdio>
#include <ctime>

namespace tov::machine {

std::string local_time_text(bool with_offset) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (!localtime_r(&now, &tm)) return "0000-00-00T00:00:00";
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  // Copied out here because the offset below is formatted into the same buffer.
  std::string written = text;
  if (with_offset) {
    const long offset = tm.tm_gmtoff;
    // The sign comes off before the division so neither part prints its own: -12600 seconds gives
    // 210 minutes, written as "-03:30".
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    written += text;
  }
  return written;
}

}  // namespace tov::machine
