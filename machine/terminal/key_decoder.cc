// The key decoder: a byte table for single bytes (the JIS layout of the
// PC-98 main keyboard), a kana table for half-width katakana, and sorted
// tables of escape sequences, looked up by their final byte or number. The
// escape-sequence tokenizer splits the bytes into units.
//
// Character codes: ASCII for letters, digits and signs, 08h for BS, 09h for
// TAB, 0Dh for RETURN, 1Bh for ESC, 7Fh for DEL, the sign of the key for the
// keypad keys, and 0 for the keys that type nothing (cursor keys, INS, HOME,
// HELP, ROLL UP and DOWN, the function keys).
//
// Typed text other than ASCII goes to CP932; each byte is one key. A
// half-width katakana is the key that types it in kana mode; the bytes of a
// two-byte character carry scan::text.
#include "machine/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <string>

#include "machine/terminal/escape_tokenizer.h"
#include "machine/system/codepage.h"
#include "machine/system/utf8.h"
#include "machine/pc98/scan_codes.h"
#include "machine/pc98/sjis.h"

namespace tov::machine {

namespace {

// Marks a byte-table entry that no key produces.
constexpr uint8_t no_scan = 0xFF;

// The keys that type nothing or a control character.
constexpr pc98_key key_esc{scan::esc, 0x1B};
constexpr pc98_key key_bs{scan::bs, 0x08};
constexpr pc98_key key_tab{scan::tab, 0x09};
constexpr pc98_key key_return{scan::ret, 0x0D};
constexpr pc98_key key_roll_up{scan::roll_up, 0};
constexpr pc98_key key_roll_down{scan::roll_down, 0};
constexpr pc98_key key_ins{scan::ins, 0};
constexpr pc98_key key_del{scan::del, 0x7F};
constexpr pc98_key key_up{scan::up, 0};
constexpr pc98_key key_left{scan::left, 0};
constexpr pc98_key key_right{scan::right, 0};
constexpr pc98_key key_down{scan::down, 0};
constexpr pc98_key key_home{scan::home, 0};
constexpr pc98_key key_help{scan::help, 0};

// The keypad keys, each with the sign it types.
constexpr pc98_key kp_minus{scan::pad_minus, '-'};
constexpr pc98_key kp_slash{scan::pad_slash, '/'};
constexpr pc98_key kp_7{scan::pad_7, '7'};
constexpr pc98_key kp_8{scan::pad_8, '8'};
constexpr pc98_key kp_9{scan::pad_9, '9'};
constexpr pc98_key kp_star{scan::pad_star, '*'};
constexpr pc98_key kp_4{scan::pad_4, '4'};
constexpr pc98_key kp_5{scan::pad_5, '5'};
constexpr pc98_key kp_6{scan::pad_6, '6'};
constexpr pc98_key kp_plus{scan::pad_plus, '+'};
constexpr pc98_key kp_1{scan::pad_1, '1'};
constexpr pc98_key kp_2{scan::pad_2, '2'};
constexpr pc98_key kp_3{scan::pad_3, '3'};
constexpr pc98_key kp_equal{scan::pad_equal, '='};
constexpr pc98_key kp_0{scan::pad_0, '0'};
constexpr pc98_key kp_comma{scan::pad_comma, ','};
constexpr pc98_key kp_dot{scan::pad_dot, '.'};

// The function keys f2 to f10 (f1 is taken as HELP, see below).
constexpr pc98_key key_f2{scan::f2, 0};
constexpr pc98_key key_f3{scan::f3, 0};
constexpr pc98_key key_f4{scan::f4, 0};
constexpr pc98_key key_f5{scan::f5, 0};
constexpr pc98_key key_f6{scan::f6, 0};
constexpr pc98_key key_f7{scan::f7, 0};
constexpr pc98_key key_f8{scan::f8, 0};
constexpr pc98_key key_f9{scan::f9, 0};
constexpr pc98_key key_f10{scan::f10, 0};

// One key of the main keyboard and the ASCII characters it types without
// and with SHIFT (0: none).
struct main_key {
  uint8_t scan;
  char plain;
  char shifted;
};

// The main keyboard, JIS layout, row by row.
constexpr main_key main_keys[] = {
    {0x01, '1', '!'},  {0x02, '2', '"'}, {0x03, '3', '#'}, {0x04, '4', '$'}, {0x05, '5', '%'},
    {0x06, '6', '&'},  {0x07, '7', '\''}, {0x08, '8', '('}, {0x09, '9', ')'}, {0x0A, '0', 0},
    {0x0B, '-', '='},  {0x0C, '^', '~'}, {0x0D, '\\', '|'},
    {0x10, 'q', 'Q'},  {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'},
    {0x15, 'y', 'Y'},  {0x16, 'u', 'U'}, {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'},
    {0x1A, '@', '`'},  {0x1B, '[', '{'},
    {0x1D, 'a', 'A'},  {0x1E, 's', 'S'}, {0x1F, 'd', 'D'}, {0x20, 'f', 'F'}, {0x21, 'g', 'G'},
    {0x22, 'h', 'H'},  {0x23, 'j', 'J'}, {0x24, 'k', 'K'}, {0x25, 'l', 'L'}, {0x26, ';', '+'},
    {0x27, ':', '*'},  {0x28, ']', '}'},
    {0x29, 'z', 'Z'},  {0x2A, 'x', 'X'}, {0x2B, 'c', 'C'}, {0x2C, 'v', 'V'}, {0x2D, 'b', 'B'},
    {0x2E, 'n', 'N'},  {0x2F, 'm', 'M'}, {0x30, ',', '<'}, {0x31, '.', '>'}, {0x32, '/', '?'},
    {0x33, 0, '_'},    {0x34, ' ', 0},
};

// Control bytes that are not CTRL with a letter, and DEL (sent by BS).
struct control_byte {
  uint8_t byte;
  pc98_key key;
};

constexpr control_byte control_bytes[] = {
    {0x00, {0x1A, 0x00}},  // CTRL-@
    {0x08, key_bs},        {0x09, key_tab},       {0x0A, key_return},    {0x0D, key_return},
    {0x1B, key_esc},       {0x1C, {0x0D, 0x1C}},  {0x1D, {0x28, 0x1D}},  {0x1E, {0x0C, 0x1E}},
    {0x1F, {0x33, 0x1F}},  {0x7F, key_bs},
};

// Builds the key of every byte 00h..7Fh.
constexpr std::array<pc98_key, 128> make_byte_keys() {
  std::array<pc98_key, 128> table{};
  for (pc98_key& key : table) key = {no_scan, 0};
  for (const main_key& k : main_keys) {
    if (k.plain) table[static_cast<uint8_t>(k.plain)] = {k.scan, static_cast<uint8_t>(k.plain)};
    if (k.shifted)
      table[static_cast<uint8_t>(k.shifted)] = {k.scan, static_cast<uint8_t>(k.shifted)};
  }
  for (int c = 0x01; c <= 0x1A; ++c)  // CTRL with a letter
    table[c] = {table['a' + c - 1].scan, static_cast<uint8_t>(c)};
  for (const control_byte& b : control_bytes) table[b.byte] = b.key;
  return table;
}

constexpr std::array<pc98_key, 128> byte_keys = make_byte_keys();

// True when every byte 00h..7Fh has a key.
constexpr bool every_byte_has_a_key() {
  for (const pc98_key& key : byte_keys)
    if (key.scan == no_scan) return false;
  return true;
}
static_assert(every_byte_has_a_key());

// The key of each half-width katakana A1h..DFh in kana mode (JIS kana layout).
constexpr uint8_t kana_scans[0xDF - 0xA1 + 1] = {
    0x31, 0x1B, 0x28, 0x30, 0x32, 0x0A, 0x03,  // A1..A7  ｡ ｢ ｣ ､ ･ ｦ ｧ
    0x12, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,  // A8..AE  ｨ ｩ ｪ ｫ ｬ ｭ ｮ
    0x29, 0x0D,                                // AF..B0  ｯ ｰ
    0x03, 0x12, 0x04, 0x05, 0x06,              // B1..B5  ｱ ｲ ｳ ｴ ｵ
    0x14, 0x21, 0x22, 0x27, 0x2D,              // B6..BA  ｶ ｷ ｸ ｹ ｺ
    0x2A, 0x1F, 0x13, 0x19, 0x2B,              // BB..BF  ｻ ｼ ｽ ｾ ｿ
    0x10, 0x1D, 0x29, 0x11, 0x1E,              // C0..C4  ﾀ ﾁ ﾂ ﾃ ﾄ
    0x16, 0x17, 0x01, 0x30, 0x24,              // C5..C9  ﾅ ﾆ ﾇ ﾈ ﾉ
    0x20, 0x2C, 0x02, 0x0C, 0x0B,              // CA..CE  ﾊ ﾋ ﾌ ﾍ ﾎ
    0x23, 0x2E, 0x28, 0x32, 0x2F,              // CF..D3  ﾏ ﾐ ﾑ ﾒ ﾓ
    0x07, 0x08, 0x09,                          // D4..D6  ﾔ ﾕ ﾖ
    0x18, 0x25, 0x31, 0x26, 0x33,              // D7..DB  ﾗ ﾘ ﾙ ﾚ ﾛ
    0x0A, 0x15,                                // DC..DD  ﾜ ﾝ
    0x1A, 0x1B,                                // DE..DF  ﾞ ﾟ
};

// A key named by the final byte of an escape sequence. introducer: '[' for
// CSI, 'O' for SS3, 'L' for CSI '[' (the Linux console's function keys).
struct final_key {
  char introducer;
  char final;
  pc98_key key;
};

// Sorted by introducer, then final byte.
constexpr final_key final_keys[] = {
    {'L', 'A', key_help}, {'L', 'B', key_f2},    {'L', 'C', key_f3},    {'L', 'D', key_f4},
    {'L', 'E', key_f5},
    {'O', 'A', key_up},   {'O', 'B', key_down},  {'O', 'C', key_right}, {'O', 'D', key_left},
    {'O', 'E', kp_5},     {'O', 'H', key_home},  {'O', 'M', key_return}, {'O', 'P', key_help},
    {'O', 'Q', key_f2},   {'O', 'R', key_f3},    {'O', 'S', key_f4},    {'O', 'X', kp_equal},
    {'O', 'j', kp_star},  {'O', 'k', kp_plus},   {'O', 'l', kp_comma},  {'O', 'm', kp_minus},
    {'O', 'n', kp_dot},   {'O', 'o', kp_slash},  {'O', 'p', kp_0},      {'O', 'q', kp_1},
    {'O', 'r', kp_2},     {'O', 's', kp_3},      {'O', 't', kp_4},      {'O', 'u', kp_5},
    {'O', 'v', kp_6},     {'O', 'w', kp_7},      {'O', 'x', kp_8},      {'O', 'y', kp_9},
    {'[', 'A', key_up},   {'[', 'B', key_down},  {'[', 'C', key_right}, {'[', 'D', key_left},
    {'[', 'E', kp_5},     {'[', 'H', key_home},  {'[', 'P', key_help},  {'[', 'Q', key_f2},
    {'[', 'S', key_f4},   {'[', 'Z', key_tab},  // Z: SHIFT-TAB
};

// A key named by the number of a CSI sequence ending in '~' or 'u' (the
// kitty keyboard protocol's key codes).
struct number_key {
  char final;
  uint32_t number;
  pc98_key key;
};

// Sorted by final byte, then number. The keypad's navigation codes (sent
// with NumLock off) stay the keypad keys: the PC-98 keypad has no NumLock.
constexpr number_key number_keys[] = {
    {'u', 9, key_tab},        {'u', 13, key_return},    {'u', 27, key_esc},
    {'u', 127, key_bs},
    {'u', 57399, kp_0},       {'u', 57400, kp_1},       {'u', 57401, kp_2},
    {'u', 57402, kp_3},       {'u', 57403, kp_4},       {'u', 57404, kp_5},
    {'u', 57405, kp_6},       {'u', 57406, kp_7},       {'u', 57407, kp_8},
    {'u', 57408, kp_9},       {'u', 57409, kp_dot},     {'u', 57410, kp_slash},
    {'u', 57411, kp_star},    {'u', 57412, kp_minus},   {'u', 57413, kp_plus},
    {'u', 57414, key_return}, {'u', 57415, kp_equal},   {'u', 57416, kp_comma},
    {'u', 57417, kp_4},       {'u', 57418, kp_6},       {'u', 57419, kp_8},
    {'u', 57420, kp_2},       {'u', 57421, kp_9},       {'u', 57422, kp_3},
    {'u', 57423, kp_7},       {'u', 57424, kp_1},       {'u', 57425, kp_0},
    {'u', 57426, kp_dot},     {'u', 57427, kp_5},
    {'~', 1, key_home},       {'~', 2, key_ins},        {'~', 3, key_del},
    {'~', 5, key_roll_down},  {'~', 6, key_roll_up},    {'~', 7, key_home},
    {'~', 11, key_help},      {'~', 12, key_f2},        {'~', 13, key_f3},
    {'~', 14, key_f4},        {'~', 15, key_f5},        {'~', 17, key_f6},
    {'~', 18, key_f7},        {'~', 19, key_f8},        {'~', 20, key_f9},
    {'~', 21, key_f10},       {'~', 28, key_help},
};

// Orders the tables for binary search.
constexpr bool final_before(const final_key& a, const final_key& b) {
  return a.introducer != b.introducer ? a.introducer < b.introducer : a.final < b.final;
}
constexpr bool number_before(const number_key& a, const number_key& b) {
  return a.final != b.final ? a.final < b.final : a.number < b.number;
}
static_assert(std::is_sorted(std::begin(final_keys), std::end(final_keys), final_before));
static_assert(std::is_sorted(std::begin(number_keys), std::end(number_keys), number_before));

// Modifier bits of the kitty keyboard protocol (the sent value minus 1).
constexpr uint32_t mod_shift = 1;
constexpr uint32_t mod_ctrl = 4;

// The kitty keyboard protocol's event type of a key release.
constexpr uint32_t event_release = 3;

// Largest number taken from a parameter; larger ones are clamped.
constexpr uint32_t number_limit = 0x10FFFF + 1;

// Appends a key unless the sink is full.
void put(key_sink& sink, pc98_key key) {
  if (sink.count < sink.size) sink.keys[sink.count++] = key;
}

// Looks a key up by introducer and final byte; false when there is none.
bool find_final_key(char introducer, char final, pc98_key* key) {
  final_key probe{introducer, final, {}};
  const final_key* it =
      std::lower_bound(std::begin(final_keys), std::end(final_keys), probe, final_before);
  if (it == std::end(final_keys) || it->introducer != introducer || it->final != final)
    return false;
  *key = it->key;
  return true;
}

// Looks a key up by final byte and number; false when there is none.
bool find_number_key(char final, uint32_t number, pc98_key* key) {
  number_key probe{final, number, {}};
  const number_key* it =
      std::lower_bound(std::begin(number_keys), std::end(number_keys), probe, number_before);
  if (it == std::end(number_keys) || it->final != final || it->number != number) return false;
  *key = it->key;
  return true;
}

// Appends the keys of CP932 bytes: ASCII by the byte table, half-width
// katakana by the kana table, both bytes of a two-byte character (and any
// other byte) with scan::text.
void put_cp932(std::string_view bytes, key_sink& sink) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (is_sjis_lead(b) && i + 1 < bytes.size()) {
      put(sink, {scan::text, b});
      put(sink, {scan::text, static_cast<uint8_t>(bytes[++i])});
    } else if (b < 0x80) {
      put(sink, byte_keys[b]);
    } else if (b >= 0xA1 && b <= 0xDF) {
      put(sink, {kana_scans[b - 0xA1], b});
    } else {
      put(sink, {scan::text, b});
    }
  }
}

// Appends the keys of UTF-8 text; text with a character that CP932 lacks
// gives no keys.
void put_text(std::string_view utf8, key_sink& sink) {
  std::string cp932;
  if (!utf8_to_cp932(utf8, &cp932)) return;
  put_cp932(cp932, sink);
}

// How the key decoder reads: input, SS3 keys, no strings, a sequence of at
// most max_sequence_bytes, numbers up to number_limit.
constexpr escape_options key_reading = {
    escape_stream::input, true, 0, max_sequence_bytes, 0, number_limit, max_sequence_numbers,
};

// The tokenizer of the unit being decoded.
escape_tokenizer key_tokens;

// The parameter of CSI code ; mods ; text u that holds the text a key types
// (kitty's associated text): code points as sub-parameters.
constexpr int text_field = 2;

// True when number sub of parameter field is where the intermediate bytes
// of a sequence stand: its last number (the first when it has none).
bool holds_intermediates(const escape_tokenizer& t, int field, int sub) {
  const sequence_parameters& p = t.parameters;
  if (t.intermediate_count == 0) return false;
  if (p.count == 0) return field == 0 && sub == 0;
  return parameter_number(p, field, sub) == &p.numbers[p.count - 1];
}

// Number sub of parameter field of a key's sequence into value, fallback
// when it is missing or empty; false when it is no number, as the one the
// intermediate bytes stand in never is.
bool key_number(const escape_tokenizer& t, int field, int sub, uint32_t fallback, uint32_t* value) {
  if (holds_intermediates(t, field, sub)) {
    *value = fallback;
    return false;
  }
  return parameter_value(t.parameters, field, sub, fallback, value);
}

// True when a sequence carries text in the text field.
bool has_text(const escape_tokenizer& t) {
  const sequence_number* n = parameter_number(t.parameters, text_field, 0);
  if (n == nullptr) return false;
  return n->digits || n->odd || holds_intermediates(t, text_field, 0) ||
         parameter_numbers(t.parameters, text_field) > 1;
}

// Appends the keys of the text in the text field; a code point that is
// empty, 0, no number or none of Unicode leaves the text without keys.
void put_key_text(const escape_tokenizer& t, key_sink& sink) {
  std::string utf8;
  for (int sub = 0; sub < parameter_numbers(t.parameters, text_field); ++sub) {
    uint32_t value;
    if (!key_number(t, text_field, sub, 0, &value) || value == 0 || !utf8_append(value, &utf8))
      return;
  }
  put_text(utf8, sink);
}

// Appends the key of a kitty keyboard protocol key code (also the code of
// xterm's CSI 27;mods;code~) with its modifiers and, where text is given,
// the sequence that may hold its text.
void put_key_code(uint32_t code, uint32_t mods, const escape_tokenizer* text, key_sink& sink) {
  pc98_key key;
  if (find_number_key('u', code, &key)) {
    put(sink, key);
    return;
  }
  if (text != nullptr && has_text(*text)) {
    put_key_text(*text, sink);
    return;
  }
  uint32_t m = mods > 0 ? mods - 1 : 0;
  if (code >= 0x20 && code < 0x7F) {
    char c = static_cast<char>(code);
    if ((m & mod_shift) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    key = byte_keys[static_cast<uint8_t>(c)];
    if (m & mod_ctrl) {
      if (c >= 'a' && c <= 'z') key.character = static_cast<uint8_t>(c - 'a' + 1);
      else if (c >= '@' && c <= '_') key.character = static_cast<uint8_t>(c - '@');
      else if (c == ' ') key.character = 0;
    }
    put(sink, key);
    return;
  }
  // Other characters without text; the private-use codes are keys this
  // keyboard does not have (modifiers, media keys, F13 and up).
  std::string utf8;
  if (code >= 0xA0 && !(code >= 0xE000 && code <= 0xF8FF) && utf8_append(code, &utf8))
    put_text(utf8, sink);
}

// Appends the keys of a complete CSI or SS3 sequence; unknown ones give
// none, and so does one with a parameter that is no number where one is
// read.
void put_sequence(token_kind kind, const escape_tokenizer& t, key_sink& sink) {
  if (t.marker) return;  // replies to queries, never keys
  uint32_t first, mods, event;
  if (!key_number(t, 0, 0, 0, &first) || !key_number(t, 1, 0, 1, &mods) ||
      !key_number(t, 1, 1, 1, &event))
    return;
  if (event == event_release) return;
  const bool csi = kind == token_kind::csi;
  pc98_key key;
  if (csi && t.final == 'u') {
    put_key_code(first, mods, &t, sink);
  } else if (csi && t.final == '~' && first == 27) {
    uint32_t code;
    if (key_number(t, 2, 0, 0, &code)) put_key_code(code, mods, nullptr, sink);
  } else if (csi && t.final == '~') {
    if (find_number_key('~', first, &key)) put(sink, key);
  } else if (find_final_key(csi ? '[' : 'O', static_cast<char>(t.final), &key)) {
    put(sink, key);
  }
}

// Decodes a UTF-8 character at the start of bytes (first byte 80h or more).
int decode_utf8(std::string_view bytes, bool at_end, key_sink& sink) {
  int length = utf8_length(static_cast<uint8_t>(bytes[0]));
  if (length == 0) return 1;  // stray byte: dropped
  for (int i = 1; i < length; ++i) {
    if (i >= static_cast<int>(bytes.size())) return at_end ? i : 0;  // cut: dropped
    if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) return i;   // malformed: dropped
  }
  put_text(bytes.substr(0, length), sink);
  return length;
}

// Decodes ESC [ [ and the letter after it, the Linux console's function
// keys; another byte there drops the four.
int decode_linux_key(std::string_view bytes, bool at_end, key_sink& sink) {
  if (bytes.size() < 4) {
    if (!at_end) return 0;
    put(sink, key_esc);  // cut short: the ESC key, then the rest as plain keys
    return 1;
  }
  pc98_key key;
  if (find_final_key('L', bytes[3], &key)) put(sink, key);
  return 4;
}

// Decodes the token that the unit at the start of bytes gave.
int decode_token(token_kind kind, const escape_tokenizer& t, std::string_view bytes, bool at_end,
                 key_sink& sink) {
  switch (kind) {
    case token_kind::text:
      if (t.byte >= 0x80) return decode_utf8(bytes, at_end, sink);
      [[fallthrough]];
    case token_kind::control:  // a lone ESC too: the ESC key
      put(sink, byte_keys[t.byte]);
      return 1;
    case token_kind::csi:
      if (t.final == '[' && t.token_length == 3) return decode_linux_key(bytes, at_end, sink);
      [[fallthrough]];
    case token_kind::ss3:
      put_sequence(kind, t, sink);
      return static_cast<int>(t.token_length);
    default:  // malformed or longer than max_sequence_bytes: dropped
      return static_cast<int>(t.token_length);
  }
}

}  // namespace

int decode_unit(std::string_view bytes, bool at_end, key_sink& sink) {
  escape_tokenizer& t = key_tokens;
  escape_start(t, key_reading);
  for (char c : bytes) {
    const token_kind kind = escape_read(t, static_cast<uint8_t>(c));
    if (kind != token_kind::none) return decode_token(kind, t, bytes, at_end, sink);
  }
  // An escape sequence not ended yet: dropped whole once it ends when it is
  // already too long; cut short by the end of input, the ESC key, then the
  // rest as plain keys.
  if (escape_over_long(t)) return at_end ? static_cast<int>(bytes.size()) : 0;
  if (!at_end) return 0;
  put(sink, key_esc);
  return 1;
}

bool unfinished_is_sequence(std::string_view bytes) {
  return !bytes.empty() && static_cast<uint8_t>(bytes[0]) == key_esc.character;
}

void bound_unfinished(std::string& bytes) {
  const auto limit = static_cast<size_t>(max_sequence_bytes);
  if (!unfinished_is_sequence(bytes) || bytes.size() <= limit) return;
  // The last byte stays: after an intermediate byte no parameter byte may
  // follow, so it carries what the parse of the rest depends on.
  const char last = bytes.back();
  bytes.resize(limit - 1);
  bytes += last;
}

int decode_keys(std::string_view host_bytes, pc98_key* out, int out_size) {
  key_sink sink{out, out_size, 0};
  while (!host_bytes.empty()) host_bytes.remove_prefix(decode_unit(host_bytes, true, sink));
  return sink.count;
}

}  // namespace tov::machine
