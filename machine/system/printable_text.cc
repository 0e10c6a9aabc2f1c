// Escaping the control bytes of outside text.
#include "machine/system/printable_text.h"

#include <cstdint>
#include <cstdio>

#include "machine/system/utf8.h"

namespace tov::machine {

namespace {

// Whether the character of length bytes at the start of s is a control
// character: C0, DEL, or C1 (U+0080 to U+009F).
bool is_control(std::string_view s, size_t length) {
  const auto lead = static_cast<uint8_t>(s[0]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  return length == 2 && lead == 0xC2 && static_cast<uint8_t>(s[1]) < 0xA0;
}

}  // namespace

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const int valid = utf8_valid_length(text, 0);
    const size_t length = valid > 0 ? static_cast<size_t>(valid) : 0;
    if (length == 0 || is_control(text, length)) {
      // Each byte of it written out.
      const size_t bytes = length == 0 ? 1 : length;
      for (size_t i = 0; i < bytes; ++i) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<uint8_t>(text[i]));
        out += hex;
      }
      text.remove_prefix(bytes);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

}  // namespace tov::machine
