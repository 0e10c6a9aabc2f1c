// The destination page's record: up to 20 directory lines of at most 80
// characters, line k being destination number k, and the page's buffer size.
#pragma once

#include "shared/shared_values.h"

namespace tov {

inline constexpr int dest_page_lines = 20;
inline constexpr int dest_line_bytes = piece_chars + 1;
inline constexpr int dest_page_bytes = 1700;

// One destination line: a directory path of at most 80 characters.
using dest_line = char[dest_line_bytes];

}  // namespace tov
