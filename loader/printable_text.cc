// Escaping the control bytes of outside text for tovload's messages.
#include "loader/printable_text.h"

#include <cstdint>
#include <cstdio>

#include "machine/system/utf8.h"

namespace tov::loader {

namespace {

// The length of the whole UTF-8 character at the start of s, or 0 when s
// does not start with one (a stray or overlong form, a surrogate, a
// character cut short).
size_t character_length(std::string_view s) {
  const auto lead = static_cast<uint8_t>(s[0]);
  const size_t length = static_cast<size_t>(machine::utf8_length(lead));
  if (length <= 1 || length > s.size()) return length == 1 ? 1 : 0;
  char whole[5] = {};
  for (size_t i = 0; i < length; ++i) {
    whole[i] = s[i];
    if (i > 0 && (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return 0;
  }
  const uint32_t cp = machine::utf8_code_point(whole);
  constexpr uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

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
    size_t length = character_length(text);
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

}  // namespace tov::loader
