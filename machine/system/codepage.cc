// CP932 and UTF-8 conversions through iconv, one converter each way.
#include "machine/system/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace tov::machine {

namespace {

// One converter per direction, opened on first use and kept for the run.
iconv_t converter(const char* to, const char* from, iconv_t* slot) {
  if (*slot == reinterpret_cast<iconv_t>(-1)) *slot = iconv_open(to, from);
  return *slot;
}

iconv_t to_utf8_cd = reinterpret_cast<iconv_t>(-1);
iconv_t to_cp932_cd = reinterpret_cast<iconv_t>(-1);

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// Converts text through cd from the converter's first state, appending the
// result to out a buffer at a time. A byte where no convertible character
// starts (or a lead byte cut off at the end) becomes replace_with, and the
// conversion goes on after it; with nothing to replace it with, the
// conversion stops there. Returns whether the whole text converted.
bool convert(iconv_t cd, std::string_view text, std::string_view replace_with, std::string* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(text.data());
  size_t src_left = text.size();
  char buffer[256];
  while (src_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    out->append(buffer, sizeof buffer - dst_left);
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL (a character cut off at the end).
    if (replace_with.empty()) return false;
    *out += replace_with;
    ++src;
    --src_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // What the converter holds back until the end.
  char* dst = buffer;
  size_t dst_left = sizeof buffer;
  if (iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) return false;
  out->append(buffer, sizeof buffer - dst_left);
  return true;
}

}  // namespace

// CP932 to UTF-8; an unconvertible byte becomes U+FFFD and conversion goes on
// after it.
std::string cp932_to_utf8(std::string_view cp932) {
  std::string result;
  iconv_t cd = converter("UTF-8", "CP932", &to_utf8_cd);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (char c : cp932) {
      if (static_cast<uint8_t>(c) < 0x80) result += c;
      else result += replacement;
    }
    return result;
  }
  convert(cd, cp932, replacement, &result);
  return result;
}

// CP932 to UTF-8; false at the first byte that forms no CP932 character.
bool cp932_to_utf8_exact(std::string_view cp932, std::string* out) {
  out->clear();
  iconv_t cd = converter("UTF-8", "CP932", &to_utf8_cd);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  return convert(cd, cp932, {}, out);
}

// UTF-8 to CP932; false when any character has no CP932 form.
bool utf8_to_cp932(std::string_view utf8, std::string* out) {
  out->clear();
  iconv_t cd = converter("CP932", "UTF-8", &to_cp932_cd);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  return convert(cd, utf8, {}, out);
}

// One UTF-8 character to CP932, and back again to the same character.
bool character_to_cp932(std::string_view utf8, std::string* out) {
  if (!utf8_to_cp932(utf8, out) || out->empty() || out->size() > 2) return false;
  std::string back;
  return cp932_to_utf8_exact(*out, &back) && back == utf8;
}

}  // namespace tov::machine
