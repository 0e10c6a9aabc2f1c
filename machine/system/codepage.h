// CP932 and UTF-8: the conversions at the host's edges (screen, typed text,
// file names), through iconv.
#pragma once

#include <string>
#include <string_view>

namespace tov::machine {

// CP932 bytes to UTF-8. Bytes that do not form a CP932 character become
// U+FFFD. Never fails.
std::string cp932_to_utf8(std::string_view cp932);

// CP932 bytes to UTF-8, exactly: false (out unspecified) when some bytes
// form no CP932 character.
bool cp932_to_utf8_exact(std::string_view cp932, std::string* out);

// UTF-8 to CP932. Returns false (and leaves out unspecified) when some
// character has no CP932 form or the text is not valid UTF-8.
bool utf8_to_cp932(std::string_view utf8, std::string* out);

// The CP932 form (1 or 2 bytes) of one UTF-8 character, when CP932 holds it
// and gives it back as itself: U+00A5 would come back as "\" (5Ch, a
// separator), U+301C as U+FF5E, another character. False (out unspecified)
// otherwise.
bool character_to_cp932(std::string_view utf8, std::string* out);

}  // namespace tov::machine
