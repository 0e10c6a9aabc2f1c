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
      // 81h (the lead byte of 、) is a key code that erases; 41h is A.
      {"lead byte 81h erases", "ab\xe3\x80\x81\r", 3, "ab" + left + " " + left + "A", "aA",
       "> [aA ]", 5},
      // 88h and 9Fh (亜) are ignored key codes.
      {"key codes 136 to 159 are ignored", "a\xe4\xba\x9c" "b\r", 3, "ab", "ab", "> [ab ]", 5},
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

TEST_F(LineInputTest, LeadByte87hIsHelp) {
  // ① is 87h 40h: 87h ends the field as HELP, 40h waits for the next read.
  std::string printed = type("a\xe2\x91\xa0", 3);
  EXPECT_EQ(printed, field(3) + "a");
  EXPECT_EQ(std::string(result), "H");
  EXPECT_EQ(row(0), "> [a  ]");
  keys("\r");
  run([&] { line_input(result, 3); });
  EXPECT_EQ(std::string(result), "@");
}

TEST_F(LineInputTest, TabAndEscapeAreStoredAndEchoed) {
  std::string printed = type("\t\x1b\r", 5);
  EXPECT_EQ(escaped(printed), escaped(field(5) + "\t\x1b"));
  EXPECT_EQ(escaped(result), escaped("\t\x1b"));
}

TEST_F(LineInputTest, CharactersFrom160AreStored) {
  // ｱ is A1h..DFh; あ gives 82h (ignored) and A0h (a character).
  std::string printed = type("\xef\xbd\xb1\xe3\x81\x82\r", 3);
  EXPECT_EQ(escaped(printed), escaped(field(3) + "\xB1\xA0"));
  EXPECT_EQ(escaped(result), escaped("\xB1\xA0"));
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
