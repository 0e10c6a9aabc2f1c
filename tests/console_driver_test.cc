// The console driver: what printed bytes do to the screen model (text
// memory, cursor, attributes, cursor visibility, function-key line).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machine/dos/console_driver.h"
#include "machine/pc98/display_state.h"
#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

// Sends bytes through standard output to the console driver and checks the screen model they
// leave: row texts, raw cell words, attributes, cursor and current attribute. Screen, cursor and
// any unfinished character or escape sequence carry over from one print to the next within a test,
// and the tests that split their input rely on it. Escape sequences give row then column, counted
// from 1, while cell() and attr() take column then row, counted from 0. Thus ESC [2;3H puts the
// cursor at column 2, row 1.
class ConsoleDriverTest : public MachineTest {
 protected:
  // Prints bytes as the system does and returns what was printed.
  std::string print(const std::string& bytes) {
    // The length comes from the string, so a lone lead byte or a zero byte is written like any
    // other.
    return run([&] { std::fwrite(bytes.data(), 1, bytes.size(), stdout); });
  }
  // Prints a UTF-8 text as CP932 bytes.
  void print_text(const std::string& utf8) { print(cp932(utf8)); }
};

TEST_F(ConsoleDriverTest, PlainTextAndLineEnds) {
  EXPECT_EQ(print("abc\ndef\r\nxy\rZ"), "abc\ndef\r\nxy\rZ");
  EXPECT_EQ(row(0), "abc");
  EXPECT_EQ(row(1), "def");
  // CR returns to column 0 without erasing, so Z replaces only the x. A bare LF also returns to
  // column 0, as "def" above shows.
  EXPECT_EQ(row(2), "Zy");
  EXPECT_EQ(cursor_column(), 1);
  EXPECT_EQ(cursor_row(), 2);
  EXPECT_EQ(cell(0, 0), 'a');
  EXPECT_EQ(attr(0, 0), machine::attr_normal);
}

TEST_F(ConsoleDriverTest, StartState) {
  // Twenty-five empty rows joined by line ends give 24 of them.
  EXPECT_EQ(screen(), std::string(24, '\n'));
  EXPECT_EQ(cell(5, 5), 0);
  EXPECT_EQ(attr(5, 5), 0xE1);
  EXPECT_EQ(cursor_column(), 0);
  EXPECT_EQ(cursor_row(), 0);
  EXPECT_TRUE(cursor_visible());
  EXPECT_EQ(machine::display().current_attr, 0xE1);
}

TEST_F(ConsoleDriverTest, TabGoesToTheNextMultipleOfEight) {
  // Two tabs reach column 16, so x lands in column 17. From column 7 a tab moves one cell; from
  // column 8, already a multiple, it moves on to 16.
  print("\t\t x\n1234567\tA\n12345678\tB\n");
  EXPECT_EQ(row(0), "                 x");
  EXPECT_EQ(row(1), "1234567 A");
  EXPECT_EQ(row(2), "12345678        B");
}

TEST_F(ConsoleDriverTest, BackspaceMovesLeftWithoutErasing) {
  // Two steps back from column 3 put X over b. The next four start at column 2 and stop at the
  // left edge, so Y replaces a.
  print("abc\b\bX\b\b\b\bY");
  EXPECT_EQ(row(0), "YXc");
  EXPECT_EQ(cursor_column(), 1);
}

TEST_F(ConsoleDriverTest, CursorPlacement) {
  struct Case {
    std::string bytes;
    int column, row;
  };
  // A missing or zero parameter counts as 1, values past the screen are clamped to its last row or
  // column, and a final f works like H.
  const Case cases[] = {
      {"\x1b[2;3H", 2, 1},   {"\x1b[1;1H", 0, 0},   {"\x1b[H", 0, 0},     {"\x1b[;H", 0, 0},
      {"\x1b[25;80H", 79, 24}, {"\x1b[99;99H", 79, 24}, {"\x1b[5H", 0, 4},   {"\x1b[;7H", 6, 0},
      {"\x1b[0;0H", 0, 0},   {"\x1b[3;4f", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(1));
    // No case expects column 9, row 9, so a sequence that did nothing would fail here.
    print("\x1b[10;10H");
    print(c.bytes);
    EXPECT_EQ(cursor_column(), c.column);
    EXPECT_EQ(cursor_row(), c.row);
  }
}

TEST_F(ConsoleDriverTest, TextAfterCursorPlacement) {
  print("\x1b[2;3Hhello\x1b[1;1HA");
  EXPECT_EQ(row(0), "A");
  // Cells skipped by cursor placement read back as spaces when text follows them.
  EXPECT_EQ(row(1), "  hello");
}

TEST_F(ConsoleDriverTest, EraseLineLeavesTheCursor) {
  print("line one\nline two\nline three");
  // Parameter 2 erases the whole row, also the part left of the cursor.
  print("\x1b[2;5H\x1b[2K");
  EXPECT_EQ(row(0), "line one");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "line three");
  EXPECT_EQ(cursor_column(), 4);
  EXPECT_EQ(cursor_row(), 1);
  print("X");
  EXPECT_EQ(row(1), "    X");
}

TEST_F(ConsoleDriverTest, EraseToEndOfScreen) {
  for (int i = 0; i < 5; ++i) print("abcdefgh\n");
  // The erased range starts with the cursor's own cell: the cursor is at column 3, so "abc" in
  // columns 0 to 2 remains. Without a parameter, as further down, J does the same.
  print("\x1b[3;4H\x1b[0J");
  EXPECT_EQ(row(1), "abcdefgh");
  EXPECT_EQ(row(2), "abc");
  for (int r = 3; r < 25; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_EQ(cursor_column(), 3);
  EXPECT_EQ(cursor_row(), 2);
  print("\x1b[2;2H\x1b[J");
  EXPECT_EQ(row(1), "a");
  EXPECT_EQ(row(0), "abcdefgh");
}

TEST_F(ConsoleDriverTest, CursorOneLeft) {
  print("abc\x1b[1DX");
  EXPECT_EQ(row(0), "abX");
  // Y replaces the X in column 2, then a move of 5 from column 3 stops at column 0, where Z
  // replaces a.
  print("\x1b[DY\x1b[5DZ");
  EXPECT_EQ(row(0), "ZbY");
  print("\r\x1b[1D");
  EXPECT_EQ(cursor_column(), 0);
}

TEST_F(ConsoleDriverTest, ReverseIndexThenEraseLine) {
  print("first\nsecond\nthird\n");
  // The last line end left the cursor on row 3, so one reverse index brings it to "third", which
  // is then erased. The column stays 0, where "again" starts.
  print("\x1bM\x1b[2K");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(1), "second");
  EXPECT_EQ(cursor_row(), 2);
  print("again");
  EXPECT_EQ(row(2), "again");
}

TEST_F(ConsoleDriverTest, ReverseIndexAtTheTopScrollsDown) {
  print("top\nnext");
  // On the top row the cursor cannot go up, so the text moves down one row and a blank row enters
  // above; the cursor keeps its place.
  print("\x1b[1;3H\x1bM");
  EXPECT_EQ(row(0), "");
  EXPECT_EQ(row(1), "top");
  EXPECT_EQ(row(2), "next");
  EXPECT_EQ(cursor_row(), 0);
  EXPECT_EQ(cursor_column(), 2);
}

TEST_F(ConsoleDriverTest, WrapAtColumnEighty) {
  print(std::string(80, 'a'));
  // The 80th character leaves the cursor on the line until more follows.
  EXPECT_EQ(row(0), std::string(80, 'a'));
  EXPECT_EQ(row(1), "");
  print("b");
  EXPECT_EQ(row(1), "b");
  EXPECT_EQ(cursor_row(), 1);
  EXPECT_EQ(cursor_column(), 1);
}

TEST_F(ConsoleDriverTest, FullLineThenLineEndGivesNoBlankLine) {
  // The wrap after the 80th character is still pending when the line end comes. The two together
  // move down one row, not two.
  print(std::string(80, '=') + "\n" + "next");
  EXPECT_EQ(row(0), std::string(80, '='));
  EXPECT_EQ(row(1), "next");
}

TEST_F(ConsoleDriverTest, ScrollAtTheBottom) {
  for (int i = 0; i < 30; ++i) print("line " + std::to_string(i) + "\n");
  EXPECT_EQ(row(0), "line 6");
  EXPECT_EQ(row(23), "line 29");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(cursor_row(), 24);
  EXPECT_EQ(attr(0, 24), 0xE1);
}

TEST_F(ConsoleDriverTest, WrapOnTheLastLineScrolls) {
  // The 81st character scrolls the full row up to row 23, and the last five start the new bottom
  // row.
  print("\x1b[25;1H" + std::string(85, 'w'));
  EXPECT_EQ(row(23), std::string(80, 'w'));
  EXPECT_EQ(row(24), "wwwww");
}

TEST_F(ConsoleDriverTest, TwoByteCharacterTakesTwoCells) {
  print_text("あa");
  EXPECT_EQ(row(0), "あa");
  EXPECT_EQ(cell(0, 0), 0x2204);  // JIS 2422: j1 - 20h low, j2 high
  // Both cells hold the same word; row() still shows the character once.
  EXPECT_EQ(cell(1, 0), 0x2204);
  EXPECT_EQ(cell(2, 0), 'a');
  EXPECT_EQ(cursor_column(), 3);
}

TEST_F(ConsoleDriverTest, TwoByteCharacterSplitAcrossWrites) {
  std::string text = cp932("転送");
  // A lead byte alone is held back and moves nothing. The next write completes the first character
  // and brings the lead byte of the second, whose trail byte comes last.
  print(text.substr(0, 1));
  EXPECT_EQ(cursor_column(), 0);
  print(text.substr(1, 2));
  print(text.substr(3));
  EXPECT_EQ(row(0), "転送");
  EXPECT_EQ(cursor_column(), 4);
}

TEST_F(ConsoleDriverTest, TwoByteCharacterAtColumn79WrapsFirst) {
  print(std::string(79, '.'));
  print_text("字");
  EXPECT_EQ(row(0), std::string(79, '.'));
  EXPECT_EQ(row(1), "字");
  // Only column 79 is free and the character needs two cells, so it moves to the next row whole
  // and this cell stays unwritten.
  EXPECT_EQ(cell(79, 0), 0);
  EXPECT_EQ(cell(0, 1), cell(1, 1));
  EXPECT_EQ(cursor_column(), 2);
}

TEST_F(ConsoleDriverTest, HalfWidthKatakanaTakesOneCell) {
  print("\xb1\xb2\xa1");
  EXPECT_EQ(row(0), "ｱｲ｡");
  EXPECT_EQ(cell(0, 0), 0x00B1);
  EXPECT_EQ(cell(2, 0), 0x00A1);
  EXPECT_EQ(cursor_column(), 3);
}

TEST_F(ConsoleDriverTest, NecHalfWidthSpecialTakesOneCell) {
  print("\x85\x40x");
  // Two bytes but a single cell: the code is JIS 2921, stored as 29h - 20h = 09h in the low byte
  // and 21h in the high byte.
  EXPECT_EQ(cell(0, 0), 0x2109);
  EXPECT_EQ(cell(1, 0), 'x');
  EXPECT_EQ(cursor_column(), 2);
}

TEST_F(ConsoleDriverTest, OverwritingHalfOfATwoByteCharacterBlanksTheOtherHalf) {
  print_text("あい");
  print("\rx");  // over the left half of あ
  // A two-byte character cannot stand as half, so writing to column 0 also blanks column 1. Below,
  // the write to column 3 blanks column 2 in the same way.
  EXPECT_EQ(row(0), "x い");
  print("\x1b[1;4Hy");  // over the right half of い
  EXPECT_EQ(row(0), "x  y");
}

TEST_F(ConsoleDriverTest, LeadByteWithABadTrailIsDropped) {
  // Only the lead byte is lost: 0Ah is no trail byte and still acts as a line end, so z appears on
  // row 1.
  print("\x82\x0a" "z");
  EXPECT_EQ(row(0), "");
  EXPECT_EQ(row(1), "z");
}

TEST_F(ConsoleDriverTest, ColoursWithReverseVideo) {
  struct Case {
    std::string sequence;
    uint8_t attr;  // G R B in bits 7..5, reverse bit 2, shown bit 0
  };
  // Codes 30 to 37 set a colour without reverse, 40 to 47 the same colour with it: 31 gives 41h,
  // 41 gives 45h. Each code replaces the whole attribute, so the last in a list wins, as the two
  // orders of 47 and 31 show.
  const Case cases[] = {
      {"\x1b[31m", 0x41}, {"\x1b[32m", 0x81}, {"\x1b[37m", 0xE1}, {"\x1b[36m", 0xA1},
      {"\x1b[34m", 0x21}, {"\x1b[33m", 0xC1}, {"\x1b[30m", 0x01}, {"\x1b[41m", 0x45},
      {"\x1b[42m", 0x85}, {"\x1b[46m", 0xA5}, {"\x1b[47m", 0xE5}, {"\x1b[0m", 0xE1},
      {"\x1b[m", 0xE1},   {"\x1b[47;31m", 0x41}, {"\x1b[31;47m", 0xE5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence.substr(1));
    // Starting from green reverse makes a sequence without effect fail, except for the case of 42
    // itself.
    print("\x1b[42m\x1b[1;1H" + c.sequence + "X");
    EXPECT_EQ(attr(0, 0), c.attr);
    EXPECT_EQ(row(0), "X");
  }
}

TEST_F(ConsoleDriverTest, ReversedBarThenNormalText) {
  print("\x1b[47mBAR\x1b[37m plain");
  EXPECT_EQ(row(0), "BAR plain");
  EXPECT_EQ(attr(0, 0), 0xE5);
  EXPECT_EQ(attr(2, 0), 0xE5);
  // The space after the bar is already normal: code 37 ends the reverse as well as setting the
  // colour.
  EXPECT_EQ(attr(3, 0), 0xE1);
  EXPECT_EQ(attr(8, 0), 0xE1);
}

TEST_F(ConsoleDriverTest, TwoByteCharacterTakesTheAttributeInBothCells) {
  print("\x1b[46m");
  print_text("画");
  // Attributes are kept per cell, so a character with only its left cell coloured would show half
  // a bar.
  EXPECT_EQ(attr(0, 0), 0xA5);
  EXPECT_EQ(attr(1, 0), 0xA5);
}

TEST_F(ConsoleDriverTest, CursorVisibilityAndFunctionKeyLine) {
  // For both settings h hides and l shows.
  print("\x1b[>5h");
  EXPECT_FALSE(cursor_visible());
  print("\x1b[>5l");
  EXPECT_TRUE(cursor_visible());
  print("\x1b[>5h\n");
  EXPECT_FALSE(cursor_visible());
  // The line end is obeyed while the cursor is hidden and does not bring it back.
  EXPECT_EQ(cursor_row(), 1);
  EXPECT_EQ(machine::display().function_line_visible, 1);
  print("\x1b[>1h");
  EXPECT_EQ(machine::display().function_line_visible, 0);
  print("\x1b[>1l");
  EXPECT_EQ(machine::display().function_line_visible, 1);
  EXPECT_EQ(screen(), std::string(24, '\n'));
}

TEST_F(ConsoleDriverTest, UnknownSequencesAreSwallowedWhole) {
  const std::string sequences[] = {
      "\x1b[?1049h", "\x1b[>3h",  "\x1b[12;34;56z", "\x1b(B",  "\x1b=",     "\x1b[5n",
      "\x1b[1:2m",   "\x1b[ q",   "\x1b[>5;1x",     "\x1b[?7l", "\x1b\x1b[2X", "\x1b]0;t\x07",
  };
  for (const std::string& s : sequences) {
    SCOPED_TRACE(s.substr(1));
    // The two marks must end up side by side: a byte leaking out of the sequence would stand
    // between them, and a sequence swallowed too far would take the closing mark with it.
    print("\x1b[1;1H\x1b[2K<" + s + ">");
    EXPECT_EQ(row(0), "<>");
    // The case ending in m must not change the colour either.
    EXPECT_EQ(attr(1, 0), 0xE1);
  }
}

// Strings a started program may print: a window title, a sixel image, a
// kitty graphics command, a privacy message; swallowed up to their end
// whatever bytes they hold.
TEST_F(ConsoleDriverTest, StringsAreSwallowedWhole) {
  const std::string strings[] = {
      "\x1b]0;window title\x07",               // OSC ended by BEL
      "\x1b]2;title\x1b\\",                    // OSC ended by ST
      "\x1bPq\"1;1;8;6#0;2;0;0;0#0!8~-\x1b\\",  // DCS: a sixel
      "\x1b_Ga=T,f=24,s=1,v=1;AAAA\x1b\\",     // APC: a kitty image
      "\x1b^private message\x1b\\",           // PM
      "\x1bXstart of string\x1b\\",           // SOS
      "\x1b]0;\x95\x5c\x82\xa0\x1b\\",           // CP932 inside, a trail byte 5Ch among them
      "\x1b]0;abc\x18",                       // cancelled by CAN
      "\x1b_Gabc\x1a",                        // cancelled by SUB
      "\x1b]0;\n\r\tnot a line end\x07",       // controls are content too
  };
  for (const std::string& s : strings) {
    SCOPED_TRACE(s.substr(1, 12));
    print("\x1b[1;1H\x1b[2K<" + s + ">");
    EXPECT_EQ(row(0), "<>");
    // Stays empty even for the string holding a line feed, which inside a string does not move the
    // cursor.
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(cursor_column(), 2);
  }
}

// A string that is never terminated ends at the next escape sequence, which
// then takes effect; split across writes it is still one string.
TEST_F(ConsoleDriverTest, UnterminatedStringEndsAtTheNextSequence) {
  print("<\x1b]0;title without an end, then the screen");
  print("\x1b[31m\x1b[1;10Hshown");
  EXPECT_EQ(row(0), "<        shown");
  EXPECT_EQ(attr(9, 0), 0x41);  // the colour after the string took effect

  print("\x1b[2;1H\x1b_Ga=T;AA");
  // The two-byte terminator is split here: the escape byte must be remembered until the next
  // write, where the backslash ends the string and is not shown.
  print("AA\x1b");
  print("\\after");
  EXPECT_EQ(row(1), "after");
}

// A string longer than the limit ends there: the bytes after it show.
TEST_F(ConsoleDriverTest, OverLongStringEndsAtTheLimit) {
  // Exactly the limit is swallowed, so the text after it shows. The terminator then has no string
  // to end and prints nothing. Below, three bytes over the limit leave three visible.
  print("<\x1bP" + std::string(machine::console_string_limit, 'q') + "visible\x1b\\");
  EXPECT_EQ(row(0), "<visible");
  print("\x1b[2;1H\x1b]" + std::string(machine::console_string_limit + 3, 'q') + "\x07");
  EXPECT_EQ(row(1), "qqq");
}

TEST_F(ConsoleDriverTest, SequenceSplitAcrossWrites) {
  // Parameters collected so far survive between writes; the pieces add up to row 3, column 5.
  print("\x1b");
  print("[");
  print("3");
  print(";5");
  print("H*");
  EXPECT_EQ(row(2), "    *");
}

TEST_F(ConsoleDriverTest, ControlCodesShowNothing) {
  // The literal is split because b and c are hexadecimal digits and would otherwise join the
  // escape before them.
  print("a\x07" "b\x01\x7f" "c");
  EXPECT_EQ(row(0), "abc");
}

TEST_F(ConsoleDriverTest, SetCursorThenTextOfTheSystem) {
  // A destination header as the system prints it, green reverse, on line 2.
  print("\x1b[2;1H\x1b[42m");
  print_text("   番号 ：             ");
  print_text("［　転送先のディレクトリー ］");
  print("                           .");
  // The header fills all 80 columns, so this line end meets a pending wrap and moves down one row
  // only. The colour change comes after it and leaves the header green.
  print("\n\x1b[37m");
  std::string header = row(1);
  EXPECT_EQ(header, "   番号 ：             ［　転送先のディレクトリー ］                           .");
  EXPECT_EQ(attr(79, 1), 0x85);
  EXPECT_EQ(cell(79, 1), '.');
  EXPECT_EQ(cursor_row(), 2);
  EXPECT_EQ(cursor_column(), 0);
  EXPECT_EQ(machine::display().current_attr, 0xE1);
}

}  // namespace
}  // namespace tov::testing
