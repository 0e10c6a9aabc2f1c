// The wildcard rules of the directory search. The DOS 8.3 rule: a pattern
// and a name are both laid out as 8 name positions and 3 extension
// positions padded with blanks, a "*" fills the rest of its part with "?",
// and "?" matches any byte, the padding blank included. The long-name rule,
// for the own name of an entry the search returns under an alias: "*" is
// any run of characters, dots included, "?" one character.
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

// True when a host name (UTF-8, as stored) fits a name pattern (CP932) by
// the rule long-name DOS systems apply to long names: "*" matches any run of
// characters, dots included, "?" exactly one character, ASCII letters match
// without regard to case, every other character only itself, and a final
// ".*" also matches a name that has no dot there, so "*.*" matches every
// name. A byte that starts no UTF-8 character is a character of its own.
bool long_name_matches(std::string_view name_pattern, std::string_view host_name);

}  // namespace tov::machine
