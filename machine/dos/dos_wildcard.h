// The DOS 8.3 wildcard rule of the directory search: a pattern and a name are
// both laid out as 8 name positions and 3 extension positions padded with
// blanks, a "*" fills the rest of its part with "?", and "?" matches any
// byte, the padding blank included.
#pragma once

#include <string_view>

namespace tov::machine {

// A name pattern in its padded form.
struct dos_pattern {
  char name[8];  // name part: bytes, "?" or blank
  char ext[3];   // extension part: bytes, "?" or blank
};

// Lays out a name pattern (no directory part): split at the first dot, the
// first 8 bytes of the name part and 3 of the extension part count.
dos_pattern make_dos_pattern(std::string_view name_pattern);

// True when the CP932 entry name fits the pattern. ASCII letters match
// without regard to case (second bytes of two-byte characters exactly).
// "." and ".." are names without extension. A part longer than its field
// (a host name such as "photo.jpeg") matches only when the pattern's last
// position of that part is "?", as after a "*".
bool dos_name_matches(const dos_pattern& pattern, std::string_view name);

}  // namespace tov::machine
