// Command-line arguments converted at the host's edge.
#include "platform/command_line.h"

#include <cstring>
#include <string>

#include "machine/system/codepage.h"

namespace tov {

// Converts through the machine's code page; the text must fit with its NUL.
int16_t argument_text(const char* host_argument, char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  std::string converted;
  if (!machine::utf8_to_cp932(host_argument, &converted)) return argument_not_representable;
  if (converted.size() + 1 > size) return argument_too_long;
  std::memcpy(out, converted.c_str(), converted.size() + 1);
  return argument_converted;
}

}  // namespace tov
