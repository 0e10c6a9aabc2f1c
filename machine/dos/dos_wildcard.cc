// The DOS 8.3 wildcard rule, and the long-name rule for own names.
#include "machine/dos/dos_wildcard.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/system/codepage.h"
#include "machine/system/utf8.h"
#include "machine/pc98/sjis_case.h"

namespace tov::machine {

namespace {

// Marks which bytes of a CP932 text are second bytes of two-byte characters.
void mark_second_bytes(std::string_view text, bool* second) {
  bool next_is_second = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    second[i] = next_is_second;
    next_is_second = sjis_second_follows(text[i], next_is_second);
  }
}

// Fills one padded part from the pattern text, upper-cased: "*" turns itself
// and the rest into "?", the part is cut at its field width.
void lay_out_part(std::string_view text, char* field, std::size_t width) {
  bool next_is_second = false;
  std::size_t i = 0;
  for (; i < width && i < text.size(); ++i) {
    if (text[i] == '*' && !next_is_second) break;
    field[i] = sjis_upper(text[i], next_is_second);
    next_is_second = sjis_second_follows(text[i], next_is_second);
  }
  const bool star = i < width && i < text.size() && text[i] == '*';
  for (; i < width; ++i) field[i] = star ? '?' : ' ';
}

// Compares one padded pattern part with one part of a name.
bool part_matches(const char* field, std::size_t width, std::string_view part,
                  const bool* part_second) {
  const std::size_t positions = part.size() > width ? part.size() : width;
  for (std::size_t i = 0; i < positions; ++i) {
    char p;
    if (i < width) {
      p = field[i];
    } else {
      if (field[width - 1] != '?') return false;  // a longer part needs a trailing "?"
      p = '?';
    }
    if (p == '?') continue;
    const char c = i < part.size() ? part[i] : ' ';
    const bool second = i < part.size() && part_second[i];
    if (p != sjis_upper(c, second)) return false;
  }
  return true;
}

// The characters of a UTF-8 text, each as a number: its code point, ASCII
// letters in upper case, or 0x110000 plus the byte (equal to no code point)
// for a byte that starts no valid character.
std::vector<uint32_t> folded_characters(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const int length = utf8_valid_length(text, at);
    if (length <= 0) {
      out.push_back(0x110000u + static_cast<uint8_t>(text[at]));
      ++at;
      continue;
    }
    const std::string character(text.substr(at, static_cast<std::size_t>(length)));
    uint32_t cp = utf8_code_point(character.c_str());
    if (cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
    out.push_back(cp);
    at += static_cast<std::size_t>(length);
  }
  return out;
}

// True when the pattern from p on is only a dot and stars: at the end of a
// name it matches nothing left, as "*.*" matches a name without a dot.
bool only_dot_star(const std::vector<uint32_t>& pattern, std::size_t p) {
  if (p >= pattern.size() || pattern[p] != '.') return false;
  for (++p; p < pattern.size(); ++p)
    if (pattern[p] != '*') return false;
  return true;
}

}  // namespace

dos_pattern make_dos_pattern(std::string_view name_pattern) {
  dos_pattern pattern;
  std::size_t dot = name_pattern.find('.');
  if (name_pattern == "." || name_pattern == "..") dot = std::string_view::npos;
  const std::string_view name = name_pattern.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name_pattern.substr(dot + 1);
  lay_out_part(name, pattern.name, sizeof pattern.name);
  lay_out_part(ext, pattern.ext, sizeof pattern.ext);
  return pattern;
}

bool dos_name_matches(const dos_pattern& pattern, std::string_view name) {
  bool second[256];
  if (name.size() > sizeof second) return false;
  mark_second_bytes(name, second);
  std::size_t dot = name.find('.');
  if (name == "." || name == "..") dot = std::string_view::npos;
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  const bool* ext_second = dot == std::string_view::npos ? second : second + dot + 1;
  return part_matches(pattern.name, sizeof pattern.name, base, second) &&
         part_matches(pattern.ext, sizeof pattern.ext, ext, ext_second);
}

bool long_name_matches(std::string_view name_pattern, std::string_view host_name) {
  const std::vector<uint32_t> pattern = folded_characters(cp932_to_utf8(name_pattern));
  const std::vector<uint32_t> name = folded_characters(host_name);
  // The matching of stars by backtracking to the last star only: a later
  // star can take all that an earlier one would, so no deeper search is
  // needed (at most pattern x name steps).
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size() || only_dot_star(pattern, p);
}

}  // namespace tov::machine
