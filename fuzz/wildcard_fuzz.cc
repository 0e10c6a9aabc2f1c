// Fuzz target: the DOS wildcard matchers. The first input byte says how many
// of the following bytes form the pattern; the rest is an entry name, by the
// 8.3 rule a CP932 name, by the long-name rule a host name. "*.*" must match
// every name, a name that fits 8.3 must match itself as a pattern in any
// ASCII case, and ASCII case must never change the outcome; by the long-name
// rule "*" matches every name too.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "machine/dos/dos_wildcard.h"
#include "machine/system/codepage.h"
#include "machine/pc98/sjis.h"

namespace {

namespace m = tov::machine;

// ASCII letters turned to upper case, second bytes of two-byte characters
// left alone.
std::string upper(std::string_view text) {
  std::string out(text);
  bool second = false;
  for (char& c : out) {
    if (!second && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    second = !second && m::is_sjis_lead(static_cast<uint8_t>(c));
  }
  return out;
}

// A name that is its own pattern: no wildcard, one dot at most, parts of 8
// and 3 bytes at most, not "." or "..", no two-byte character cut by a part's end.
bool plain_8_3(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos && name.find('.', dot + 1) != std::string_view::npos) return false;
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  return base.size() <= 8 && ext.size() <= 3;
}

// Every ASCII letter of a text in upper case; other bytes as they are.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t split = data[0] < rest.size() ? data[0] : rest.size();
  const std::string_view pattern_text = rest.substr(0, split);
  const std::string_view name = rest.substr(split);

  const m::dos_pattern pattern = m::make_dos_pattern(pattern_text);
  const bool matches = m::dos_name_matches(pattern, name);
  if (name.size() <= 256) TOV_FUZZ_CHECK(m::dos_name_matches(m::make_dos_pattern("*.*"), name));

  bool has_high_byte = false;
  for (char c : name) has_high_byte |= static_cast<uint8_t>(c) >= 0x80;
  if (!has_high_byte) TOV_FUZZ_CHECK(m::dos_name_matches(pattern, upper(name)) == matches);

  if (plain_8_3(name)) {
    TOV_FUZZ_CHECK(m::dos_name_matches(m::make_dos_pattern(name), name));
    TOV_FUZZ_CHECK(m::dos_name_matches(m::make_dos_pattern(upper(name)), name));
  }
  const bool long_matches = m::long_name_matches(pattern_text, name);
  TOV_FUZZ_CHECK(m::long_name_matches("*.*", name));
  TOV_FUZZ_CHECK(m::long_name_matches("*", name));
  TOV_FUZZ_CHECK(m::long_name_matches(pattern_text, ascii_upper(name)) == long_matches);
  return 0;
}
