// Fuzz target: the CP932 and UTF-8 converters. CP932 to UTF-8 must always
// give valid UTF-8; text taken to UTF-8 and back to CP932 must convert, and
// once there, a further round must change nothing; the same for UTF-8 that
// converts to CP932. Two-byte codes must survive the text memory form.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "machine/system/codepage.h"
#include "machine/pc98/sjis.h"

namespace {

namespace m = tov::machine;

// True when text is well-formed UTF-8 (shortest forms, no surrogates).
bool valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    int n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
      const uint8_t c = static_cast<uint8_t>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // CP932 to UTF-8 and back.
  const std::string utf8 = m::cp932_to_utf8(bytes);
  TOV_FUZZ_CHECK(valid_utf8(utf8));
  std::string cp932;
  TOV_FUZZ_CHECK(m::utf8_to_cp932(utf8, &cp932) || utf8.find("\xEF\xBF\xBD") != std::string::npos);
  if (utf8.find("\xEF\xBF\xBD") == std::string::npos) {
    std::string again;
    TOV_FUZZ_CHECK(m::utf8_to_cp932(m::cp932_to_utf8(cp932), &again));
    TOV_FUZZ_CHECK(again == cp932);
    TOV_FUZZ_CHECK(m::cp932_to_utf8(cp932) == utf8);
  }

  // The input as UTF-8: where it converts, the CP932 text is stable from
  // then on. (Several characters share one CP932 code, such as U+00A5 and
  // U+005C, so the UTF-8 itself need not come back; the directory search
  // leaves out the names that do not.)
  std::string converted;
  if (m::utf8_to_cp932(bytes, &converted)) {
    TOV_FUZZ_CHECK(valid_utf8(bytes));
    std::string again;
    TOV_FUZZ_CHECK(m::utf8_to_cp932(m::cp932_to_utf8(converted), &again));
    TOV_FUZZ_CHECK(again == converted);
  }

  // Two-byte codes and their text memory words.
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint16_t sjis = static_cast<uint16_t>(data[i] << 8 | data[i + 1]);
    if (!m::is_sjis_lead(data[i]) || !m::is_sjis_trail(data[i + 1])) continue;
    TOV_FUZZ_CHECK(m::cell_to_sjis(m::sjis_to_cell(sjis)) == sjis);
  }
  return 0;
}
