// The command line as the system reads it: arguments turned from the host's
// text into the system's Shift-JIS text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tov {

inline constexpr int16_t argument_converted = 0;
inline constexpr int16_t argument_not_representable = 1;  // no Shift-JIS form
inline constexpr int16_t argument_too_long = 2;           // does not fit the buffer

// Puts the Shift-JIS text of a host argument into out (size bytes, NUL
// included). Returns one of the codes above; out is empty unless converted.
int16_t argument_text(const char* host_argument, char* out, size_t size);

}  // namespace tov
