// The emulated console driver: every byte the system prints to standard
// output is interpreted here into text memory (characters, attributes),
// the cursor, its visibility, the current attribute and the function-key
// line, as the PC-98's console does.
#pragma once

#include <string_view>

namespace tov::machine {

// The longest OSC, DCS, APC, PM or SOS string swallowed: a sixel or kitty
// image of the whole screen fits. A string that goes on longer ends there and
// what follows shows as text, so a string never terminated cannot hide the
// screen for good.
inline constexpr long console_string_limit = 1L << 20;

// Interprets printed bytes. The parser's state carries over between calls,
// so a sequence or a two-byte character may arrive in pieces.
void console_write(std::string_view bytes);

// Puts the console in its start state: parser in plain text, cursor at the
// top left and shown, white normal attribute, function-key line shown.
// Text memory itself is left as it is.
void console_reset();

}  // namespace tov::machine
