// The letter case of Shift-JIS texts: ASCII letters fold to upper case, and
// the second byte of a two-byte character never does, though its code may be
// a letter's (ヂ is 83h 61h, the code of "a" after its lead byte; ア is
// 83h 41h). Every comparison of names and extensions without regard to case
// folds through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/pc98/sjis.h"

namespace tov::machine {

// The upper case of one byte of a Shift-JIS text, given whether it is the
// second byte of a two-byte character: an ASCII letter folds, every other
// byte, and a second byte always, stays as it is.
constexpr char sjis_upper(char c, bool second) {
  return !second && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when the byte after c is the second byte of a two-byte character: c
// is a lead byte and not itself a second byte.
constexpr bool sjis_second_follows(char c, bool second) {
  return !second && is_sjis_lead(static_cast<uint8_t>(c));
}

// Folds the ASCII letters of a Shift-JIS text of length bytes to upper case,
// in place; second bytes of two-byte characters are kept.
constexpr void sjis_upper_text(char* text, std::size_t length) {
  bool second = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    text[i] = sjis_upper(c, second);
    second = sjis_second_follows(c, second);
  }
}

// True when two Shift-JIS texts are equal, ASCII letters without regard to
// case and every other byte, second bytes included, exactly.
constexpr bool sjis_same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  bool second = false;  // the same for both while they are equal so far
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (sjis_upper(a[i], second) != sjis_upper(b[i], second)) return false;
    second = sjis_second_follows(a[i], second);
  }
  return true;
}

static_assert(sjis_same_ignoring_case("x.jpg", "X.JPG"));
static_assert(!sjis_same_ignoring_case("\x83\x61", "\x83\x41"));  // ヂ is no ア
static_assert(sjis_same_ignoring_case("\x83\x61x", "\x83\x61X"));

}  // namespace tov::machine
