// Byte tests of the system's Shift-JIS texts as the logic names them, built
// on the machine's own (through platform/): which byte starts a two-byte
// character, which is a control byte, which is a path separator, and
// whether a path ends with one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos_paths.h"
#include "platform/sjis.h"

namespace tov {

// True for a byte that starts a two-byte Shift-JIS character: the byte after
// it belongs to the same character, even when it is 5Ch, the code of "\".
constexpr bool is_lead_byte(char c) { return is_sjis_lead(static_cast<uint8_t>(c)); }

// True for a control byte: every byte below 20h (NUL, Tab, Esc and the
// line ends among them) and DEL, 7Fh. None of them is text of a typed line
// or of a data file's line.
constexpr bool is_control_byte(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return byte < 0x20 || byte == 0x7F;
}

// True for a path separator: "\" as on DOS, and "/" as users of this host
// write it (the DOS paths' own test, through platform/dos_paths.h).
constexpr bool is_separator(char c) { return is_path_separator(c); }

// True when the last character of a text is a separator. The text is walked
// character by character, so the second byte of a two-byte character (such
// as that of "表", 5Ch) is not taken for a final "\".
constexpr bool ends_with_separator(const char* text) {
  bool last_is_separator = false;
  for (std::size_t k = 0; text[k] != '\0'; ++k) {
    last_is_separator = is_separator(text[k]);
    if (is_lead_byte(text[k]) && text[k + 1] != '\0') ++k;
  }
  return last_is_separator;
}

}  // namespace tov
