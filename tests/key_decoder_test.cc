// The key decoder: terminal bytes to PC-98 keys (scan code, character code).
#include <gtest/gtest.h>

#include "tests/support/escaped.h"

#include <string>
#include <vector>

#include "machine/terminal/key_decoder.h"
#include "machine/terminal/terminal_input.h"
#include "machine/pc98/key_queue.h"

namespace tov::machine {
namespace {

// A key as the test writes it.
struct key {
  int scan;
  int character;
  bool operator==(const key&) const = default;
};

std::vector<key> decode(std::string_view bytes) {
  pc98_key out[256];
  int n = decode_keys(bytes, out, 256);
  std::vector<key> keys;
  for (int i = 0; i < n; ++i) keys.push_back({out[i].scan, out[i].character});
  return keys;
}

std::string show(const std::vector<key>& keys) {
  std::string s;
  char buf[32];
  for (const key& k : keys) {
    std::snprintf(buf, sizeof buf, "(%02X %02X)", k.scan, k.character);
    s += buf;
  }
  return s;
}

using tov::testing::escaped;

struct decode_case {
  const char* bytes;
  std::vector<key> keys;
};

void check(const std::vector<decode_case>& cases) {
  for (const decode_case& c : cases) {
    SCOPED_TRACE(escaped(c.bytes));
    EXPECT_EQ(show(decode(c.bytes)), show(c.keys));
  }
}

TEST(KeyDecoderTest, CursorKeysInBothForms) {
  check({
      {"\x1b[A", {{0x3A, 0}}},
      {"\x1b[D", {{0x3B, 0}}},
      {"\x1b[C", {{0x3C, 0}}},
      {"\x1b[B", {{0x3D, 0}}},
      {"\x1bOA", {{0x3A, 0}}},
      {"\x1bOD", {{0x3B, 0}}},
      {"\x1bOC", {{0x3C, 0}}},
      {"\x1bOB", {{0x3D, 0}}},
      {"\x1b[1;5A", {{0x3A, 0}}},  // with a modifier
      {"\x1b[1;2D", {{0x3B, 0}}},
      {"\x1b[H", {{0x3E, 0}}},
      {"\x1bOH", {{0x3E, 0}}},
  });
}

TEST(KeyDecoderTest, EditingKeys) {
  check({
      {"\x7f", {{0x0E, 0x08}}},  // BS as DEL
      {"\x08", {{0x0E, 0x08}}},  // BS as CTRL-H
      {"\x1b[2~", {{0x38, 0}}},  // INS
      {"\x1b[3~", {{0x39, 0x7F}}},  // DEL
      {"\x1b[3;5~", {{0x39, 0x7F}}},
      {"\x1b[5~", {{0x37, 0}}},  // page up: ROLL DOWN
      {"\x1b[6~", {{0x36, 0}}},  // page down: ROLL UP
      {"\x1b[1~", {{0x3E, 0}}},
      {"\t", {{0x0F, 0x09}}},
      {"\x1b[Z", {{0x0F, 0x09}}},  // SHIFT-TAB
  });
}

TEST(KeyDecoderTest, HelpIsF1AndTheHelpKey) {
  check({
      {"\x1bOP", {{0x3F, 0}}},
      {"\x1b[11~", {{0x3F, 0}}},
      {"\x1b[28~", {{0x3F, 0}}},
      {"\x1b[P", {{0x3F, 0}}},
      {"\x1b[1;2P", {{0x3F, 0}}},
      {"\x1b[[A", {{0x3F, 0}}},  // Linux console F1
      {"\x1bOQ", {{0x63, 0}}},   // F2 is f2
      {"\x1b[21~", {{0x6B, 0}}},  // F10 is f10
  });
}

TEST(KeyDecoderTest, ReturnIsCrAndLf) {
  check({
      {"\r", {{0x1C, 13}}},
      {"\n", {{0x1C, 13}}},
      {"\r\n", {{0x1C, 13}, {0x1C, 13}}},
      {"\x1bOM", {{0x1C, 13}}},  // keypad enter
  });
}

TEST(KeyDecoderTest, EscapeAloneAndBeforeOtherKeys) {
  check({
      {"\x1b", {{0x00, 0x1B}}},
      {"\x1b\x1b", {{0x00, 0x1B}, {0x00, 0x1B}}},
      {"\x1bx", {{0x00, 0x1B}, {0x2A, 'x'}}},
      {"\x1b\x1b[A", {{0x00, 0x1B}, {0x3A, 0}}},
  });
}

TEST(KeyDecoderTest, SequenceCutAtTheEndIsTheKeysItIs) {
  check({
      {"\x1b[", {{0x00, 0x1B}, {0x1B, '['}}},
      {"\x1bO", {{0x00, 0x1B}, {0x18, 'O'}}},
      {"\x1b[1;", {{0x00, 0x1B}, {0x1B, '['}, {0x01, '1'}, {0x26, ';'}}},
      {"q\x1b[2", {{0x10, 'q'}, {0x00, 0x1B}, {0x1B, '['}, {0x02, '2'}}},
      {"\x1b[[", {{0x00, 0x1B}, {0x1B, '['}, {0x1B, '['}}},
  });
}

TEST(KeyDecoderTest, UnknownAndMalformedSequencesGiveNoKeys) {
  check({
      {"\x1b[99~", {}},
      {"\x1b[4~", {}},          // END: no such key
      {"\x1b[?1u", {}},         // reply to the protocol query
      {"\x1b[?62;22c", {}},     // reply to the device attributes query
      {"\x1b[200~a\x1b[201~", {{0x1D, 'a'}}},  // paste brackets
      {"\x1b[I", {}},           // focus in
      {"\x1b[57441u", {}},      // a SHIFT key alone (kitty)
      {"\x1b[1\rq", {{0x1C, 13}, {0x10, 'q'}}},  // broken by a control byte
      {"\x1bO\x01", {{0x1D, 0x01}}},
      {"\x1b[[Z", {}},
  });
}

TEST(KeyDecoderTest, OverlongSequenceIsDropped) {
  std::string bytes = "\x1b[" + std::string(200, '1') + "~q";
  EXPECT_EQ(show(decode(bytes)), show({{0x10, 'q'}}));
  EXPECT_EQ(show(decode("q\x1b[" + std::string(200, '1'))), show({{0x10, 'q'}}));
  pc98_key out[8];
  key_sink sink{out, 8, 0};
  EXPECT_EQ(decode_unit("\x1b[" + std::string(200, '1'), false, sink), 0);
  EXPECT_EQ(sink.count, 0);
}

TEST(KeyDecoderTest, LettersInBothCasesOnTheirKey) {
  check({
      {"Qq", {{0x10, 'Q'}, {0x10, 'q'}}},
      {"Ee", {{0x12, 'E'}, {0x12, 'e'}}},
      {"Hh", {{0x22, 'H'}, {0x22, 'h'}}},
      {"Bb", {{0x2D, 'B'}, {0x2D, 'b'}}},
      {"Nn", {{0x2E, 'N'}, {0x2E, 'n'}}},
      {"Pp", {{0x19, 'P'}, {0x19, 'p'}}},
      {"Aa", {{0x1D, 'A'}, {0x1D, 'a'}}},
      {"Zz", {{0x29, 'Z'}, {0x29, 'z'}}},
      {"Mm", {{0x2F, 'M'}, {0x2F, 'm'}}},
      {"Ll", {{0x25, 'L'}, {0x25, 'l'}}},
  });
}

TEST(KeyDecoderTest, MainDigitsAndShiftedSignsOnTheirKey) {
  check({
      {"1234567890", {{0x01, '1'}, {0x02, '2'}, {0x03, '3'}, {0x04, '4'}, {0x05, '5'},
                      {0x06, '6'}, {0x07, '7'}, {0x08, '8'}, {0x09, '9'}, {0x0A, '0'}}},
      {"!\"#$%&'()", {{0x01, '!'}, {0x02, '"'}, {0x03, '#'}, {0x04, '$'}, {0x05, '%'},
                       {0x06, '&'}, {0x07, '\''}, {0x08, '('}, {0x09, ')'}}},
      {"-=^~\\|", {{0x0B, '-'}, {0x0B, '='}, {0x0C, '^'}, {0x0C, '~'}, {0x0D, '\\'},
                   {0x0D, '|'}}},
      {"@`[{", {{0x1A, '@'}, {0x1A, '`'}, {0x1B, '['}, {0x1B, '{'}}},
      {";+:*]}", {{0x26, ';'}, {0x26, '+'}, {0x27, ':'}, {0x27, '*'}, {0x28, ']'},
                  {0x28, '}'}}},
      {",<.>/?_ ", {{0x30, ','}, {0x30, '<'}, {0x31, '.'}, {0x31, '>'}, {0x32, '/'},
                    {0x32, '?'}, {0x33, '_'}, {0x34, ' '}}},
  });
}

TEST(KeyDecoderTest, ControlLettersOnTheirLetterKey) {
  check({
      {"\x01", {{0x1D, 0x01}}},
      {"\x03", {{0x2B, 0x03}}},
      {"\x11", {{0x10, 0x11}}},
      {"\x1a", {{0x29, 0x1A}}},
  });
  EXPECT_EQ(show(decode(std::string_view("\0", 1))), show({{0x1A, 0x00}}));
}

TEST(KeyDecoderTest, ApplicationKeypadApartFromMainDigits) {
  check({
      {"\x1bOp", {{0x4E, '0'}}},
      {"\x1bOq", {{0x4A, '1'}}},
      {"\x1bOr", {{0x4B, '2'}}},
      {"\x1bOs", {{0x4C, '3'}}},
      {"\x1bOt", {{0x46, '4'}}},
      {"\x1bOu", {{0x47, '5'}}},
      {"\x1bOv", {{0x48, '6'}}},
      {"\x1bOw", {{0x42, '7'}}},
      {"\x1bOx", {{0x43, '8'}}},
      {"\x1bOy", {{0x44, '9'}}},
      {"\x1bOj", {{0x45, '*'}}},
      {"\x1bOk", {{0x49, '+'}}},
      {"\x1bOl", {{0x4F, ','}}},
      {"\x1bOm", {{0x40, '-'}}},
      {"\x1bOn", {{0x50, '.'}}},
      {"\x1bOo", {{0x41, '/'}}},
      {"\x1bOX", {{0x4D, '='}}},
      {"8", {{0x08, '8'}}},
  });
}

TEST(KeyDecoderTest, KittyKeypadApartFromMainDigits) {
  check({
      {"\x1b[57399u", {{0x4E, '0'}}},
      {"\x1b[57400u", {{0x4A, '1'}}},
      {"\x1b[57401u", {{0x4B, '2'}}},
      {"\x1b[57402u", {{0x4C, '3'}}},
      {"\x1b[57403u", {{0x46, '4'}}},
      {"\x1b[57404;;53u", {{0x47, '5'}}},  // with its text
      {"\x1b[57405u", {{0x48, '6'}}},
      {"\x1b[57406u", {{0x42, '7'}}},
      {"\x1b[57407u", {{0x43, '8'}}},
      {"\x1b[57408u", {{0x44, '9'}}},
      {"\x1b[57414u", {{0x1C, 13}}},      // keypad enter
      {"\x1b[57419u", {{0x43, '8'}}},     // keypad up with NumLock off: still keypad 8
      {"\x1b[56;;56u", {{0x08, '8'}}},    // main 8
      {"\x1b[56u", {{0x08, '8'}}},
  });
}

TEST(KeyDecoderTest, KittyKeysWithTextAndModifiers) {
  check({
      {"\x1b[113;;113u", {{0x10, 'q'}}},
      {"\x1b[113;2;81u", {{0x10, 'Q'}}},   // SHIFT with its text
      {"\x1b[113;2u", {{0x10, 'Q'}}},      // SHIFT without text
      {"\x1b[49;2;33u", {{0x01, '!'}}},    // SHIFT-1 on a US layout
      {"\x1b[50;2;64u", {{0x1A, '@'}}},
      {"\x1b[99;5u", {{0x2B, 0x03}}},      // CTRL-C
      {"\x1b[104;5u", {{0x22, 0x08}}},     // CTRL-H is H, not BS
      {"\x1b[32;;32u", {{0x34, ' '}}},
      {"\x1b[13u", {{0x1C, 13}}},
      {"\x1b[9u", {{0x0F, 0x09}}},
      {"\x1b[127u", {{0x0E, 0x08}}},
      {"\x1b[27u", {{0x00, 0x1B}}},
      {"\x1b[1;1A", {{0x3A, 0}}},
      {"\x1b[113;1:3u", {}},               // release
      {"\x1b[1;1:3A", {}},
      {"\x1b[113;1:2;113u", {{0x10, 'q'}}},  // repeat
      {"\x1b[27;5;13~", {{0x1C, 13}}},     // CTRL-RETURN as modifyOtherKeys
      {"\x1b[57441;2u", {}},               // SHIFT alone
  });
}

TEST(KeyDecoderTest, TextBecomesCp932BytesOneKeyEach) {
  check({
      {"\xe3\x82\xa2", {{0x7F, 0x83}, {0x7F, 0x41}}},           // ア
      {"\xe8\xa1\xa8", {{0x7F, 0x95}, {0x7F, 0x5C}}},           // 表: second byte 5Ch
      {"\xef\xbd\xb1", {{0x03, 0xB1}}},                         // ｱ on the 3 key
      {"\xef\xbe\x80", {{0x10, 0xC0}}},                         // ﾀ on the Q key
      {"\xef\xbd\xb6", {{0x14, 0xB6}}},                         // ｶ on the T key
      {"\x1b[12450;;12450u", {{0x7F, 0x83}, {0x7F, 0x41}}},     // ア through kitty
      {"\x1b[97;;12354:12356u", {{0x7F, 0x82}, {0x7F, 0xA0}, {0x7F, 0x82}, {0x7F, 0xA2}}},
      {"a\xe3\x82\xa2" "b", {{0x1D, 'a'}, {0x7F, 0x83}, {0x7F, 0x41}, {0x2D, 'b'}}},
  });
}

TEST(KeyDecoderTest, BrokenOrForeignTextGivesNoKeys) {
  check({
      {"\xe3\x82", {}},                  // cut
      {"\x80q", {{0x10, 'q'}}},          // stray continuation byte
      {"\xe3q", {{0x10, 'q'}}},          // lead byte without its continuation
      {"\xc3\xa9q", {{0x10, 'q'}}},      // é: not in CP932
      {"\xff\xfeq", {{0x10, 'q'}}},
  });
}

TEST(KeyDecoderTest, EveryHalfWidthKatakanaIsAKanaKey) {
  // Each of A1h..DFh reaches the system as itself, on a key of the main
  // keyboard (scan codes 01h..33h).
  for (uint32_t cp = 0xFF61; cp <= 0xFF9F; ++cp) {
    std::string utf8 = {static_cast<char>(0xEF), static_cast<char>(0xBC | (cp >> 6 & 0x03)),
                        static_cast<char>(0x80 | (cp & 0x3F))};
    SCOPED_TRACE(cp);
    std::vector<key> keys = decode(utf8);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].character, static_cast<int>(cp - 0xFF61 + 0xA1));
    EXPECT_GE(keys[0].scan, 0x01);
    EXPECT_LE(keys[0].scan, 0x33);
  }
}

TEST(KeyDecoderTest, IncompleteUnitsWaitForMoreInput) {
  pc98_key out[8];
  key_sink sink{out, 8, 0};
  EXPECT_EQ(decode_unit("\x1b", false, sink), 0);
  EXPECT_EQ(decode_unit("\x1b[1;5", false, sink), 0);
  EXPECT_EQ(decode_unit("\x1bO", false, sink), 0);
  EXPECT_EQ(decode_unit("\x1b[[", false, sink), 0);
  EXPECT_EQ(decode_unit("\xe3\x82", false, sink), 0);
  EXPECT_EQ(sink.count, 0);
  EXPECT_EQ(decode_unit("\x1b[Aq", false, sink), 3);
  EXPECT_EQ(decode_unit("\x1bq", false, sink), 1);
  ASSERT_EQ(sink.count, 2);
  EXPECT_EQ(out[0].scan, 0x3A);
  EXPECT_EQ(out[1].scan, 0x00);
}

TEST(KeyDecoderTest, UnfinishedSequencesAreWaitedForBrieflyAndCharactersAlways) {
  EXPECT_TRUE(unfinished_is_sequence("\x1b"));
  EXPECT_TRUE(unfinished_is_sequence("\x1b[1;5"));
  EXPECT_FALSE(unfinished_is_sequence("\xe3\x82"));
  EXPECT_FALSE(unfinished_is_sequence("\xf0"));
}

// An unfinished sequence held to its bound gives, with whatever follows,
// the keys the whole of it gives.
TEST(KeyDecoderTest, BoundedUnfinishedSequenceGivesTheSameKeys) {
  const std::string digits(300, '1');
  const struct {
    std::string held;  // the unfinished sequence
    std::string rest;  // what follows it
  } cases[] = {
      {"\x1b[" + digits, "~q"},                       // ends with its final byte
      {"\x1b[" + digits, "\rq"},                      // broken by a control byte
      {"\x1b[" + digits + "  ", "Aq"},                // intermediate bytes, then the final byte
      {"\x1b[" + digits + " ", "1q"},                 // a parameter byte after an intermediate one
      {"\x1b[?" + digits, "uq"},                      // a reply with its marker
      {"\x1bO" + digits, "Pq"},                       // SS3
      {"\x1b[" + std::string(126, '2'), "~q"},        // within the bound: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(escaped(c.held.substr(0, 3)) + "... " + std::to_string(c.held.size()));
    pc98_key out[8];
    key_sink sink{out, 8, 0};
    ASSERT_EQ(decode_unit(c.held, false, sink), 0);
    std::string bounded = c.held;
    bound_unfinished(bounded);
    EXPECT_LE(bounded.size(), static_cast<size_t>(max_sequence_bytes));
    if (c.held.size() <= static_cast<size_t>(max_sequence_bytes)) {
      EXPECT_EQ(bounded, c.held);
    }
    EXPECT_EQ(decode_unit(bounded, false, sink), 0);
    EXPECT_EQ(show(decode(bounded + c.rest)), show(decode(c.held + c.rest)));
    EXPECT_EQ(show(decode(bounded)), show(decode(c.held)));  // cut by the end of input
  }
  std::string character = "\xe3\x82";
  bound_unfinished(character);
  EXPECT_EQ(character, "\xe3\x82");
}

TEST(KeyDecoderTest, FullSinkDropsTheRest) {
  pc98_key out[2];
  EXPECT_EQ(decode_keys("abc", out, 2), 2);
  EXPECT_EQ(out[1].character, 'b');
}

}  // namespace
}  // namespace tov::machine
