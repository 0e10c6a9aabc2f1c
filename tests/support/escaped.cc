// Bytes in a printable form for tests.
#include "tests/support/escaped.h"

#include <cstdio>

namespace tov::testing {

std::string escaped(std::string_view bytes) {
  std::string s;
  char buf[8];
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s;
}

}  // namespace tov::testing
