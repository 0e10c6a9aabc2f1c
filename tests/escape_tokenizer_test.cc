// The escape-sequence tokenizer: the tokens that byte strings give in
// printed output and in terminal input, strings and sequences cut at every
// byte, the bounds, and the parameter parser.
#include "machine/terminal/escape_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tests/support/escaped.h"

namespace tov::machine {
namespace {

using tov::testing::escaped;

// Printed output as the console reads it, with strings bounded at 8
// content bytes so that the bound shows in short cases.
constexpr escape_options printed = {
    escape_stream::output, false, every_string, 0, 8, 9999, 16,
};

// Typed keys as the key decoder reads them, with sequences bounded at 8
// bytes.
constexpr escape_options typed = {
    escape_stream::input, true, 0, 8, 0, 0x110000, max_sequence_numbers,
};

// Terminal answers: APC and DCS strings of at most 16 content bytes.
constexpr escape_options answers = {
    escape_stream::input, false, string_apc | string_dcs, 32, 16, 100000, max_sequence_numbers,
};

// A byte as the tests write it: itself when printable, else \xNN.
std::string shown(uint8_t byte) { return escaped(std::string(1, static_cast<char>(byte))); }

// The parameters as read: numbers apart by ';' and ':', an empty one as
// nothing, an odd one marked with *.
std::string shown(const sequence_parameters& p) {
  std::string s;
  for (int i = 0; i < p.count; ++i) {
    const sequence_number& n = p.numbers[i];
    if (i > 0) s += n.sub ? ":" : ";";
    if (n.digits) s += std::to_string(n.value);
    if (n.odd) s += "*";
  }
  return s;
}

// The intermediate bytes of a sequence, in <>, when it has any.
std::string shown_intermediates(const escape_tokenizer& t) {
  if (t.intermediate_count == 0) return "";
  std::string s = "<";
  for (int i = 0; i < t.intermediate_count && i < 2; ++i) s += static_cast<char>(t.intermediates[i]);
  return s + ">";
}

// The kind of a string, by its bit.
const char* string_name(uint8_t kind) {
  switch (kind) {
    case string_osc: return "OSC";
    case string_dcs: return "DCS";
    case string_apc: return "APC";
    case string_pm: return "PM";
    default: return "SOS";
  }
}

// One token as the tests write it; sequences, strings and broken ones with
// their length after a slash.
std::string shown(token_kind kind, const escape_tokenizer& t) {
  const std::string length = "/" + std::to_string(t.token_length);
  switch (kind) {
    case token_kind::text: return "'" + shown(t.byte) + "'";
    case token_kind::control: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "^%02X", t.byte);
      return hex;
    }
    case token_kind::escape: return "ESC" + shown_intermediates(t) + shown(t.final) + length;
    case token_kind::csi:
      return "CSI[" + (t.marker ? shown(t.marker) : "") + shown(t.parameters) + "]" +
             shown_intermediates(t) + shown(t.final) + length;
    case token_kind::ss3: return "SS3[" + shown(t.parameters) + "]" + shown(t.final) + length;
    case token_kind::string:
      return std::string(string_name(t.string_kind)) + "(" + escaped(string_content(t)) + ")" +
             (t.string_st ? "ST" : "BEL") + length;
    case token_kind::broken: return "BROKEN" + length;
    case token_kind::none: break;
  }
  return "?";
}

// What is open after the bytes: the kind read, its length, over-long.
std::string shown_open(const escape_tokenizer& t) {
  const char* names[] = {"", "", "", "ESC", "CSI", "SS3", "STRING", ""};
  const token_kind open = escape_reading(t);
  if (open == token_kind::none) return "";
  return std::string("open ") + names[static_cast<int>(open)] + "/" + std::to_string(t.length) +
         (escape_over_long(t) ? " over-long" : "");
}

// Feeds bytes to t, each byte not taken again, and appends the tokens.
void feed(escape_tokenizer& t, std::string_view bytes, std::string* tokens) {
  for (char c : bytes) {
    do {
      const token_kind kind = escape_read(t, static_cast<uint8_t>(c));
      if (kind == token_kind::none) continue;
      if (!tokens->empty()) *tokens += ", ";
      *tokens += shown(kind, t);
    } while (!t.taken);
  }
}

// The tokens of bytes read from the start state, then what is open.
std::string tokens_of(const escape_options& options, std::string_view bytes) {
  escape_tokenizer t;
  escape_start(t, options);
  std::string tokens;
  feed(t, bytes, &tokens);
  const std::string open = shown_open(t);
  if (!open.empty()) tokens += (tokens.empty() ? "" : ", ") + open;
  return tokens;
}

struct token_case {
  const char* what;
  std::string bytes;
  std::string tokens;
};

template <std::size_t N>
void check(const escape_options& options, const token_case (&cases)[N]) {
  for (const token_case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + escaped(c.bytes));
    EXPECT_EQ(tokens_of(options, c.bytes), c.tokens);
  }
}

TEST(EscapeTokenizerTest, PlainBytesAndControls) {
  const token_case cases[] = {
      {"text", "ab", "'a', 'b'"},
      {"bytes of 80h or more are text, paired by nobody", "\x82\xa0\xff", "'\\x82', '\\xA0', '\\xFF'"},
      {"C0 controls and DEL", "\r\n\x07\x18\x1a\x7f", "^0D, ^0A, ^07, ^18, ^1A, ^7F"},
  };
  check(printed, cases);
  check(typed, cases);
}

TEST(EscapeTokenizerTest, ControlSequences) {
  const token_case cases[] = {
      {"parameters", "\x1b[1;2H", "CSI[1;2]H/6"},
      {"an empty parameter", "\x1b[;5H", "CSI[;5]H/5"},
      {"no parameters", "\x1b[m", "CSI[]m/3"},
      {"a private marker", "\x1b[?25l", "CSI[?25]l/6"},
      {"sub-parameters", "\x1b[113;1:3u", "CSI[113;1:3]u/10"},
      {"empty sub-parameters", "\x1b[1::2;:u", "CSI[1::2;:]u/9"},
      {"a marker after the start is an odd parameter byte", "\x1b[1?2;>m", "CSI[12*;*]m/8"},
      {"intermediate bytes", "\x1b[1 q", "CSI[1]< >q/5"},
      {"the first two intermediates are kept", "\x1b[!\"#p", "CSI[]<!\">p/6"},
      {"a large number is clamped", "\x1b[123456m", "CSI[9999]m/9"},
      {"the Linux console's ESC [ [", "\x1b[[A", "CSI[][/3, 'A'"},
  };
  check(printed, cases);
}

TEST(EscapeTokenizerTest, EscapeSequencesAndSs3) {
  check(printed, {
                     {"ESC and a final byte", "\x1bM", "ESCM/2"},
                     {"with an intermediate", "\x1b(B", "ESC<(>B/3"},
                     {"ESC O in output is an ESC sequence", "\x1bOP", "ESCO/2, 'P'"},
                     {"a lone ESC at the end is open", "x\x1b", "'x', open ESC/1"},
                     {"ESC ESC starts anew", "\x1b\x1b[A", "BROKEN/1, CSI[]A/3"},
                 });
  check(typed, {
                   {"SS3", "\x1bOP", "SS3[]P/3"},
                   {"SS3 with parameters", "\x1bO1;5P", "SS3[1;5]P/6"},
                   {"SS3 with an intermediate byte", "\x1bO P", "BROKEN/2, ' ', 'P'"},
                   {"ESC and a byte that starts nothing is a lone ESC", "\x1bx", "^1B, 'x'"},
                   {"ESC before an intermediate", "\x1b(B", "^1B, '(', 'B'"},
                   {"ESC ESC", "\x1b\x1b[A", "^1B, CSI[]A/3"},
                   {"ESC before a control", "\x1b\x01", "^1B, ^01"},
                   {"ESC before a byte of 80h", "\x1b\xe3", "^1B, '\\xE3'"},
                   {"a lone ESC at the end is open", "\x1b", "open ESC/1"},
                   {"strings not asked for", "\x1b_G", "^1B, '_', 'G'"},
               });
}

// Output executes controls inside a sequence, cancels at CAN and SUB and
// swallows a malformed sequence; input ends the sequence before any byte
// that cannot continue it. ESC and bytes of 80h or more end it in both.
TEST(EscapeTokenizerTest, BytesInsideASequence) {
  check(printed, {
                     {"a control takes effect inside", "\x1b[1\n2H", "^0A, CSI[12]H/5"},
                     {"CAN cancels", "\x1b[1\x18" "A", "BROKEN/4, 'A'"},
                     {"SUB cancels", "\x1b(\x1a" "B", "BROKEN/3, 'B'"},
                     {"DEL is ignored", "\x1b[1\x7f" "A", "CSI[1]A/5"},
                     {"ESC starts anew", "\x1b[1\x1b[2A", "BROKEN/3, CSI[2]A/4"},
                     {"a byte of 80h or more ends it", "\x1b[1\x82" "A", "BROKEN/3, '\\x82', 'A'"},
                     {"after ESC too", "\x1b\xa0", "BROKEN/1, '\\xA0'"},
                     {"a parameter after intermediates: swallowed", "\x1b[ 1;2q", "BROKEN/7"},
                 });
  check(typed, {
                   {"a control ends it", "\x1b[1\n2H", "BROKEN/3, ^0A, '2', 'H'"},
                   {"CAN ends it", "\x1b[1\x18" "A", "BROKEN/3, ^18, 'A'"},
                   {"DEL ends it", "\x1b[1\x7f" "A", "BROKEN/3, ^7F, 'A'"},
                   {"ESC ends it", "\x1b[1\x1b[2A", "BROKEN/3, CSI[2]A/4"},
                   {"a byte of 80h or more ends it", "\x1b[1\x82" "A", "BROKEN/3, '\\x82', 'A'"},
                   {"a parameter after intermediates ends it", "\x1b[ 1q", "BROKEN/3, '1', 'q'"},
               });
}

TEST(EscapeTokenizerTest, Strings) {
  check(printed, {
                     {"OSC ended by BEL", "\x1b]0;title\x07", "OSC(0;title)BEL/10"},
                     {"OSC ended by ST", "\x1b]0;t\x1b\\", "OSC(0;t)ST/7"},
                     {"DCS", "\x1bPq#0\x1b\\", "DCS(q#0)ST/7"},
                     {"APC", "\x1b_Ga=q\x1b\\", "APC(Ga=q)ST/8"},
                     {"PM", "\x1b^pm\x1b\\", "PM(pm)ST/6"},
                     {"SOS", "\x1bXsos\x07", "SOS(sos)BEL/6"},
                     {"controls and bytes of 80h are content", "\x1b]\n\x82\x5c\x1b\\",
                      "OSC(\\x0A\\x82\\)ST/7"},
                     {"CAN cancels", "\x1b]0;a\x18" "b", "BROKEN/6, 'b'"},
                     {"SUB cancels", "\x1b_Ga\x1a" "b", "BROKEN/5, 'b'"},
                     {"ESC and another byte end it and begin a sequence", "\x1b]0;a\x1b[1m",
                      "BROKEN/5, CSI[1]m/4"},
                     {"ESC ESC inside", "\x1b]a\x1b\x1b\\", "BROKEN/3, BROKEN/1, ESC\\/2"},
                     {"content up to the bound", "\x1b]12345678\x07", "OSC(12345678)BEL/11"},
                     {"the byte past the bound ends it and is read again", "\x1b]123456789\x07",
                      "BROKEN/10, '9', ^07"},
                     {"ESC and BEL past the bound still end it", "\x1b]12345678\x1b\\",
                      "OSC(12345678)ST/12"},
                     {"an empty string", "\x1bP\x1b\\", "DCS()ST/4"},
                 });
  check(answers, {
                     {"the kitty graphics answer", "\x1b_Gi=31;OK\x1b\\", "APC(Gi=31;OK)ST/12"},
                     {"XTVERSION's answer", "\x1bP>|XTerm(379)\x1b\\", "DCS(>|XTerm(379))ST/16"},
                     {"an OSC not asked for", "\x1b]0\x07", "^1B, ']', '0', ^07"},
                 });
}

TEST(EscapeTokenizerTest, LengthBounds) {
  check(typed, {
                   {"a sequence of the bound", "\x1b[12345A", "CSI[12345]A/8"},
                   {"a sequence past the bound ends broken, whole", "\x1b[123456A", "BROKEN/9"},
                   {"ss3 past the bound", "\x1bO123456P", "BROKEN/9"},
                   {"open, with room for its final byte", "\x1b[12345", "open CSI/7"},
                   {"open without room for it: over-long", "\x1b[123456", "open CSI/8 over-long"},
                   {"longer still", "\x1b[123456789", "open CSI/11 over-long"},
                   {"broken by a control, over-long or not", "\x1b[123456789\rx",
                    "BROKEN/11, ^0D, 'x'"},
               });
  check(printed, {
                     {"output with no bound", "\x1b[" + std::string(300, '1') + "A", "CSI[9999]A/303"},
                 });
}

// A string longer than the content kept is counted on, and still ends
// at its terminator.
TEST(EscapeTokenizerTest, LongStringContentIsCounted) {
  escape_options wide = printed;
  wide.max_string = 1000;
  escape_tokenizer t;
  escape_start(t, wide);
  std::string tokens;
  feed(t, "\x1b]" + std::string(300, 'x'), &tokens);
  EXPECT_EQ(tokens, "");
  EXPECT_EQ(t.string_bytes, 300);
  EXPECT_EQ(string_content(t), std::string(string_content_bytes, 'x'));
  feed(t, "\x07", &tokens);
  EXPECT_EQ(t.token_length, 303);
  EXPECT_EQ(tokens.substr(0, 4), "OSC(");
}

// Every unit cut after each of its bytes: open until its last byte, of the
// kind it is, and the same token when the rest follows.
TEST(EscapeTokenizerTest, UnitsCutAtEveryByte) {
  struct cut_case {
    const escape_options* options;
    std::string bytes;
    const char* open;  // what the tokenizer reads after ESC and one byte more
  };
  const cut_case cases[] = {
      {&printed, "\x1b[?1;22:3 q", "CSI"},
      {&printed, "\x1b(B", "ESC"},
      {&printed, "\x1b]0;title\x07", "STRING"},
      {&printed, "\x1bPq#0;2\x1b\\", "STRING"},
      {&typed, "\x1bO2P", "SS3"},
      {&typed, "\x1b[1;5A", "CSI"},
      {&answers, "\x1b_Gi=31;OK\x1b\\", "STRING"},
      {&answers, "\x1b[?62;4c", "CSI"},
  };
  for (const cut_case& c : cases) {
    const std::string whole = tokens_of(*c.options, c.bytes);
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(escaped(c.bytes) + " cut after " + std::to_string(cut));
      escape_tokenizer t;
      escape_start(t, *c.options);
      std::string tokens;
      feed(t, c.bytes.substr(0, cut), &tokens);
      EXPECT_EQ(tokens, "");
      const std::string expected_open = cut == 1 ? "ESC" : c.open;
      EXPECT_EQ(shown_open(t), "open " + expected_open + "/" + std::to_string(cut));
      feed(t, c.bytes.substr(cut), &tokens);
      EXPECT_EQ(tokens, whole);
    }
  }
}

// Tokens of one stream do not depend on what came before them: after any
// token the tokenizer reads the next unit from plain bytes again.
TEST(EscapeTokenizerTest, NothingCarriesOverAToken) {
  EXPECT_EQ(tokens_of(printed, "\x1b[?1;2:3 q\x1b[5m\x1b]x\x07\x1b[H"),
            "CSI[?1;2:3]< >q/10, CSI[5]m/4, OSC(x)BEL/4, CSI[]H/3");
  EXPECT_EQ(tokens_of(typed, "\x1bOP\x1b[A\x1b[1;5B"), "SS3[]P/3, CSI[]A/3, CSI[1;5]B/6");
}

// The parameter parser: what a parameter reads as, its default when it is
// missing or empty, and odd ones.
TEST(EscapeTokenizerParametersTest, ValuesDefaultsAndOddNumbers) {
  escape_tokenizer t;
  escape_start(t, typed);
  std::string tokens;
  feed(t, "\x1b[7;;1:2:;?", &tokens);
  const sequence_parameters& p = t.parameters;
  struct value_case {
    int field, sub;
    bool number;
    uint32_t value;
  };
  const value_case cases[] = {
      {0, 0, true, 7},   // given
      {0, 1, true, 99},  // no sub-parameter: the default
      {1, 0, true, 99},  // empty: the default
      {2, 0, true, 1},   {2, 1, true, 2},
      {2, 2, true, 99},  // empty sub-parameter
      {3, 0, false, 99},  // odd: no number
      {4, 0, true, 99},  // missing
  };
  for (const value_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + ":" + std::to_string(c.sub));
    uint32_t value = 0;
    EXPECT_EQ(parameter_value(p, c.field, c.sub, 99, &value), c.number);
    EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(p.fields, 4);
  EXPECT_EQ(parameter_numbers(p, 2), 3);
  EXPECT_EQ(parameter_numbers(p, 4), 0);
  EXPECT_FALSE(parameters_plain(p));
}

TEST(EscapeTokenizerParametersTest, PlainOnlyWithDigitsAndSemicolons) {
  const struct {
    const char* params;
    bool plain;
  } cases[] = {{"", true}, {"1;22;", true}, {"1:2", false}, {"1<", false}, {";=", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    sequence_parameters p;
    parameters_clear(p);
    for (const char* b = c.params; *b; ++b) parameters_take(p, static_cast<uint8_t>(*b), 100, 16);
    EXPECT_EQ(parameters_plain(p), c.plain);
  }
}

// Large numbers are clamped to the limit, however many digits they have,
// up to the largest limit there is.
TEST(EscapeTokenizerParametersTest, LargeNumbersAreClamped) {
  const struct {
    std::string digits;
    uint32_t limit, value;
  } cases[] = {
      {"9999", 9999, 9999},
      {"10000", 9999, 9999},
      {"00012", 9999, 12},
      {"1114111", 0x110000, 0x10FFFF},
      {std::string(40, '9'), 0x110000, 0x110000},
      {std::string(40, '9'), 0xFFFFFFFF, 0xFFFFFFFF},
      {"4294967296", 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    sequence_parameters p;
    parameters_clear(p);
    for (char b : c.digits) parameters_take(p, static_cast<uint8_t>(b), c.limit, 16);
    uint32_t value = 0;
    EXPECT_TRUE(parameter_value(p, 0, 0, 0, &value));
    EXPECT_EQ(value, c.value);
  }
}

// Past the cap a separator starts no number: the digits after it run on in
// the last one kept (the console's 16 parameters).
TEST(EscapeTokenizerParametersTest, CapKeepsTheLastNumberGoing) {
  std::string params;
  for (int i = 1; i <= 18; ++i) params += std::to_string(i) + ";";
  EXPECT_EQ(tokens_of(printed, "\x1b[" + params + "m"),
            "CSI[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;9999]m/" + std::to_string(params.size() + 3));
  const std::string empties(15, ';');
  EXPECT_EQ(tokens_of(printed, "\x1b[" + empties + "3;1m"), "CSI[" + empties + "31]m/21");
  sequence_parameters p;
  parameters_clear(p);
  for (int i = 0; i < 2 * max_sequence_numbers; ++i) parameters_take(p, ';', 100, 1000);
  EXPECT_EQ(p.count, max_sequence_numbers);
}

}  // namespace
}  // namespace tov::machine
