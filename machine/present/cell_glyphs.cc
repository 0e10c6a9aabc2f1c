// The glyph of a text memory word, what text shows in a cell, and the rule
// of which cells text covers.
#include "machine/present/cell_glyphs.h"

#include <cstring>
#include <string>
#include <string_view>

#include "machine/system/codepage.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/sjis.h"
#include "machine/present/half_width_specials.h"

namespace tov::machine {

// Picks one of three routes by the kind of word; every refusal returns before the copy at the end,
// so glyph is untouched on false.
bool cell_glyph(uint16_t word, char* glyph) {
  std::string utf8;
  if (is_half_width_cell(word)) {
    const char* special = half_width_special_glyph(word);
    if (!special) return false;
    utf8 = special;
  } else if (is_double_byte_cell(word)) {
    // CP932 takes the lead byte first, so the high byte of the code goes in front: 0x82A0 becomes
    // 82 A0.
    const uint16_t sjis = cell_to_sjis(word);
    const char bytes[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
    utf8 = cp932_to_utf8(std::string_view(bytes, 2));
  } else {
    const auto byte = static_cast<uint8_t>(word);
    if (byte <= 0x20 || byte == 0x7F) return false;
    const char c = static_cast<char>(byte);
    utf8 = cp932_to_utf8(std::string_view(&c, 1));
  }
  // Seven bytes and the NUL fill the caller's 8-byte buffer; a longer result is refused, not cut
  // inside a character.
  if (utf8.empty() || utf8.size() > 7) return false;
  std::memcpy(glyph, utf8.c_str(), utf8.size() + 1);
  return true;
}

namespace {

// True when text shows in the cell at index i at all.
bool text_shown(int i) {
  const display_state& d = display();
  return d.text_display_on && (d.text_attrs[i] & attr_shown);
}

}  // namespace

bool shown_glyph(int i, cell_part part, char* glyph) {
  if (!text_shown(i)) return false;
  // The character word is not read here: the empty glyph with true makes text_covers_cell count
  // this half as covered too.
  if (part == cell_part::right) {
    glyph[0] = '\0';
    return true;
  }
  return part != cell_part::lone && cell_glyph(display().text_chars[i], glyph);
}

bool shown_reversed(int i) { return text_shown(i) && (display().text_attrs[i] & attr_reverse); }

// A reversed blank has no glyph yet still hides the picture, so the reverse bit is asked first.
bool text_covers_cell(int i, cell_part part) {
  char glyph[8];
  return shown_reversed(i) || shown_glyph(i, part, glyph);
}

// U+FF61 and up, the half-width katakana, fall outside the ranges, as does everything above
// U+FFFF.
bool surely_wide(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
         (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6);
}

}  // namespace tov::machine
