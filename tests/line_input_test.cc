// The line input field: what it prints, what the screen shows and the text
// it returns, for the keys a user types.
#include <cstdio>
#include <string>

#include "screens/line_input.h"
#include "tests/support/escaped.h"
#include "tests/support/machine_fixture.h"

namespace tov {
namespace {

using testing::MachineTest;

const std::string left = "\x1b[1D";

// Repeats s n times.
std::string times(const std::string& s, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += s;
  return all;
}

// The empty field as drawn, cursor on its first cell.
std::string field(int width) {
  return "[" + std::string(static_cast<size_t>(width), ' ') + "]" + times(left, width + 1);
}

using tov::testing::escaped;

class LineInputTest : public MachineTest {
 protected:
  // Types host bytes into a field of width after the prompt "> "; returns
  // the bytes the field printed.
  std::string type(std::string_view host_bytes, int width) {
    keys(host_bytes);
    std::string printed = run([&] {
      std::printf("> ");
      line_input(result, static_cast<int16_t>(width));
    });
    return printed.substr(2);
  }

  char result[82] = "old";
};

struct field_case {
  const char* name;
  std::string keys;
  int width;
  std::string printed;  // after the empty field
  std::string text;     // the result
  std::string row;      // row 0, trailing blanks removed
  int column;           // the cursor's column at the end
};

TEST_F(LineInputTest, EditingCases) {
  const field_case cases[] = {
      {"return first", "\r", 3, "", "", "> [   ]", 3},
      {"bs and left at the first cell", "\x7f\x08\x1b[D\r", 3, "", "", "> [   ]", 3},
      {"typed text", "12\r", 3, "12", "12", "> [12 ]", 5},
      {"full field", "abc\r", 3, "abc" + left, "abc", "> [abc]", 5},
      {"full field replaces the last character", "abcde\r", 3,
       "abc" + left + "d" + left + "e" + left, "abe", "> [abe]", 5},
      {"bs erases the last character", "ab\x7f\r", 3, "ab" + left + " " + left, "a", "> [a  ]",
       4},
      {"left arrow erases too", "ab\x1b[D\x1bOD\r", 3,
       "ab" + left + " " + left + left + " " + left, "", "> [   ]", 3},
      {"bs on a full field", "abc\x7f\r", 3, "abc" + left + " " + left, "ab", "> [ab ]", 5},
      {"typing after bs on a full field", "abc\x7fx\r", 3,
       "abc" + left + " " + left + "x" + left, "abx", "> [abx]", 5},
      {"help ends with H", "ab\x1bOP", 3, "ab", "H", "> [ab ]", 5},
      {"help key", "\x1b[28~", 12, "", "H", "> [            ]", 3},
      {"right up down ins del do nothing", "a\x1b[C\x1b[A\x1b[B\x1b[2~\x1b[3~b\r", 3, "ab", "ab",
       "> [ab ]", 5},
      {"keypad digits are characters", "\x1bOq\x1b[57400u\r", 2, "11" + left, "11", "> [11]",
       4},
      {"width one", "xyz\r", 1, "x" + left + "y" + left + "z" + left, "z", "> [z]", 3},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.name);
    run([] { std::printf("\x1b[2J"); });  // clear the screen, cursor home
    std::string printed = type(c.keys, c.width);
    EXPECT_EQ(escaped(printed), escaped(field(c.width) + c.printed));
    EXPECT_EQ(escaped(result), escaped(c.text));
    EXPECT_EQ(row(0), c.row);
    EXPECT_EQ(cursor_column(), c.column);
    EXPECT_EQ(cursor_row(), 0);
  }
}

// Typed Japanese, as the terminal sends it (UTF-8), and the CP932 bytes the
// field holds and prints. Lead bytes 81h-9Fh lie in the range of the key
// codes; they are text here, never BS, HELP or an ignored key.
TEST_F(LineInputTest, TwoByteCharactersAreTakenWhole) {
  const std::string sha = "\x8e\xca", shin = "\x90\x5e", hyo = "\x95\x5c", bar = "\x81\x5b";
  const std::string bs = "\x7f";
  const field_case cases[] = {
      {"写真/", "写真/\r", 12, sha + shin + "/", sha + shin + "/", "> [写真/       ]", 8},
      // 5Ch, the code of "\\", as the second byte of 表.
      {"表/", "表/\r", 12, hyo + "/", hyo + "/", "> [表/         ]", 6},
      // ー is 815Bh: 81h would be KEY_LEFT, 5Bh is "[".
      {"ABー/", "ABー/\r", 12, "AB" + bar + "/", "AB" + bar + "/", "> [ABー/       ]", 8},
      // 亜 is 889Fh (two ignored key codes), ① 8740h (87h would be HELP), 、 8141h (81h
      // would erase).
      {"亜①、", "亜①、\r", 12, "\x88\x9f\x87\x40\x81\x41", "\x88\x9f\x87\x40\x81\x41",
       "> [亜①、      ]", 9},
      {"half-width kana", "ｶﾅｰ/\r", 12, "\xb6\xc5\xb0/", "\xb6\xc5\xb0/", "> [ｶﾅｰ/        ]", 7},
      {"BS over a two-byte character", "写真" + bs + "\r", 12,
       sha + shin + left + left + "  " + left + left, sha, "> [写          ]", 5},
      {"BS twice over 写真 then /", "写真" + bs + bs + "/\r", 12,
       sha + shin + left + left + "  " + left + left + left + left + "  " + left + left + "/", "/",
       "> [/           ]", 4},
      {"left arrow over ｶ and 表", "ｶ表\x1b[D\x1b[D\r", 3,
       "\xb6" + hyo + left + left + "  " + left + left + left + " " + left, "", "> [   ]", 3},
      // A full field: 写 takes the last two cells, and BS then frees both.
      {"two-byte character fills the field", "a写\r", 3, "a" + sha + left, "a" + sha, "> [a写]", 5},
      {"BS on a field full with a two-byte character", "a写" + bs + "\r", 3,
       "a" + sha + left + left + "  " + left + left, "a", "> [a  ]", 4},
      // No room for two cells: 写 replaces as many characters at the end as
      // it needs.
      {"two-byte character on a full field of one-byte ones", "abc写\r", 3,
       "abc" + left + left + sha + left, "a" + sha, "> [a写]", 5},
      {"one-byte character on a field ending in a two-byte one", "a写z\r", 3,
       "a" + sha + left + left + "z " + left, "az", "> [az ]", 5},
      {"two-byte character in a field of two", "写真\r", 2, sha + left + left + shin + left, shin,
       "> [真]", 4},
      {"two-byte character in a field of one is passed over", "写x\r", 1, "x" + left, "x", "> [x]", 3},
      {"help after Japanese", "写\x1bOP", 12, sha, "H", "> [写          ]", 5},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.name);
    run([] { std::printf("\x1b[2J"); });
    std::string printed = type(c.keys, c.width);
    EXPECT_EQ(escaped(printed), escaped(field(c.width) + c.printed));
    EXPECT_EQ(escaped(result), escaped(c.text));
    EXPECT_EQ(row(0), c.row);
    EXPECT_EQ(cursor_column(), c.column);
  }
}

// Esc and every other control byte are no text: the field neither stores
// nor echoes them, and the editing keys around them act as ever. Esc then
// RETURN once made a file named ESC.
TEST_F(LineInputTest, ControlBytesAreNoText) {
  std::string every_control;  // the bytes the terminal sends that are no key of the field
  for (int b = 0x01; b < 0x20; ++b)
    if (b != 0x08 && b != 0x0A && b != 0x0D && b != 0x1B) every_control += static_cast<char>(b);
  const field_case cases[] = {
      {"esc then return", "\x1b\r", 5, "", "", "> [     ]", 3},
      {"esc after a letter", "a\x1b\r", 5, "a", "a", "> [a    ]", 4},
      {"tab", "a\tb\r", 5, "ab", "ab", "> [ab   ]", 5},
      {"every control byte", "a" + every_control + "b\r", 5, "ab", "ab", "> [ab   ]", 5},
      {"control bytes on a full field change nothing", "abc\t\x01\x1f\r", 3, "abc" + left, "abc",
       "> [abc]", 5},
      {"bs after a control byte erases the letter", "ab\x07\x7f\r", 3, "ab" + left + " " + left, "a",
       "> [a  ]", 4},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.name);
    run([] { std::printf("\x1b[2J"); });
    std::string printed = type(c.keys, c.width);
    EXPECT_EQ(escaped(printed), escaped(field(c.width) + c.printed));
    EXPECT_EQ(escaped(result), escaped(c.text));
    EXPECT_EQ(row(0), c.row);
    EXPECT_EQ(cursor_column(), c.column);
  }
}

TEST_F(LineInputTest, CharactersFrom160AreStored) {
  // ｱ is A1h..DFh; あ is 82A0h, one character of two cells.
  std::string printed = type("\xef\xbd\xb1\xe3\x81\x82\r", 3);
  EXPECT_EQ(escaped(printed), escaped(field(3) + "\xB1\x82\xA0" + left));
  EXPECT_EQ(escaped(result), escaped("\xB1\x82\xA0"));
}

TEST_F(LineInputTest, WhatTheCallerHeldIsNeitherShownNorKept) {
  std::string printed = type("\r", 4);
  EXPECT_EQ(printed, field(4));
  EXPECT_EQ(std::string(result), "");
}

TEST_F(LineInputTest, TheFullWidthOfEightyOneHoldsAndReturnsEveryCharacter) {
  std::string typed(85, 'k');
  keys(typed + "\r");
  run([&] { line_input(result, 81); });
  EXPECT_EQ(std::string(result), std::string(81, 'k'));
}

TEST_F(LineInputTest, AWidthOutsideOneToEightyOneIsTakenAsTheNearestEnd) {
  std::string printed = type("ab\r", 0);
  EXPECT_EQ(printed, field(1) + "a" + left + "b" + left);
  EXPECT_EQ(std::string(result), "b");
  keys(std::string(90, 'k') + "\r");
  run([&] { line_input(result, 200); });
  EXPECT_EQ(std::string(result), std::string(81, 'k'));
}

}  // namespace
}  // namespace tov
