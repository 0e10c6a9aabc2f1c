// Base64 decoding for the tests.
#include "tests/support/base64.h"

namespace tov::testing {

// Gathers six bits per digit in a shift register and emits a byte once eight are waiting.
std::string base64_decode(const std::string& text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    bits = bits << 6 | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // The mask drops bits already emitted: "TW" gives 1238, shifted by 4 is 77, 'M'.
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  // Fewer than eight leftover bits are discarded.
  return out;
}

}  // namespace tov::testing
