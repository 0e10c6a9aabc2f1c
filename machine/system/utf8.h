// UTF-8, the terminal's and the file system's text: the length of a
// character from its first byte, the length of a valid character in a text,
// the code point of a character, and the bytes of a code point. Written once
// for the key decoder, the presenter, the glyph tables, the names and the
// data files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tov::machine {

// Length of a UTF-8 character from its first byte: 1 for ASCII, 2 to 4 for
// a valid lead byte, 0 for a byte that does not start a character.
constexpr int utf8_length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of the valid UTF-8 character that starts at text[at]: 1 to 4;
// 0 when the bytes there are no valid character (a stray or cut sequence,
// an overlong form, a surrogate, beyond U+10FFFF); -1 when they begin one
// that the end of the text cuts off.
constexpr int utf8_valid_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  const int length = utf8_length(lead);
  if (length <= 1) return length;
  // The second byte's range narrows for E0, ED, F0 and F4.
  const uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (int i = 1; i < length; ++i) {
    if (at + static_cast<std::size_t>(i) >= text.size()) return -1;
    const auto byte = static_cast<uint8_t>(text[at + static_cast<std::size_t>(i)]);
    if (i == 1 ? byte < low || byte > high : (byte & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The code point of the UTF-8 character at the start of a NUL-terminated
// text that holds a whole character.
constexpr uint32_t utf8_code_point(const char* s) {
  const auto u0 = static_cast<uint8_t>(s[0]);
  if (u0 < 0x80) return u0;
  const auto u1 = static_cast<uint8_t>(s[1]);
  if ((u0 & 0xE0) == 0xC0) return (u0 & 0x1Fu) << 6 | (u1 & 0x3Fu);
  const auto u2 = static_cast<uint8_t>(s[2]);
  if ((u0 & 0xF0) == 0xE0) return (u0 & 0x0Fu) << 12 | (u1 & 0x3Fu) << 6 | (u2 & 0x3Fu);
  const auto u3 = static_cast<uint8_t>(s[3]);
  return (u0 & 0x07u) << 18 | (u1 & 0x3Fu) << 12 | (u2 & 0x3Fu) << 6 | (u3 & 0x3Fu);
}

// Bytes of the longest UTF-8 character.
inline constexpr int utf8_max_bytes = 4;

// Writes the UTF-8 form of a code point to out (room for utf8_max_bytes)
// and returns its length; 0 for a code point that has none (a surrogate,
// or beyond U+10FFFF).
constexpr int utf8_encode(uint32_t cp, char* out) {
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | cp >> 12);
    out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp <= 0x10FFFF) {
    out[0] = static_cast<char>(0xF0 | cp >> 18);
    out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }
  return 0;
}

// Appends the UTF-8 form of a code point; false for one that has none (a
// surrogate, or beyond U+10FFFF).
inline bool utf8_append(uint32_t cp, std::string* out) {
  char bytes[utf8_max_bytes] = {};
  const int length = utf8_encode(cp, bytes);
  out->append(bytes, static_cast<size_t>(length));
  return length > 0;
}

}  // namespace tov::machine
