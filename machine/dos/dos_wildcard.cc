// The DOS 8.3 wildcard rule.
#include "machine/dos/dos_wildcard.h"

#include <cstddef>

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

}  // namespace tov::machine
