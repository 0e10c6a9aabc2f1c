// The presenter: the bytes that bring a terminal from what it shows to what
// the machine's text layer shows. Only changed cells are drawn, every cell in
// colours of its own (black where no picture shows); reverse video and wide
// glyphs as a UTF-8 terminal needs them; 24 of the 25 rows on a 24-row
// terminal, a notice on a smaller one; the last frame in the terminal's own
// colours.
#include "machine/present/presenter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "machine/pc98/display_state.h"
#include "machine/present/picture_layer.h"
#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

class PresenterTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    machine::presenter_reset(80, 25);
  }
  void TearDown() override {
    machine::use_picture_layer(machine::no_picture);
    MachineTest::TearDown();
  }
  // Prints bytes as the system does.
  void print(const std::string& bytes) {
    run([&] { std::fwrite(bytes.data(), 1, bytes.size(), stdout); });
  }
  // The next frame.
  std::string frame() { return machine::presenter_frame(); }
};

// Rows from..to (1-based) of a cleared terminal painted black, as a whole
// frame draws them after its first row.
std::string black_rows(int from, int to = 25, char fill = ' ') {
  std::string out;
  for (int r = from; r <= to; ++r) out += "\x1b[" + std::to_string(r) + ";1H" + std::string(80, fill);
  return out;
}

TEST_F(PresenterTest, FirstFrameClearsAndDrawsEveryCellInItsColours) {
  print("\x1b[>5hab");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mab" + std::string(78, ' ') +
                         black_rows(2) + "\x1b[0m\x1b[1;3H");
  EXPECT_EQ(frame(), "");
}

TEST_F(PresenterTest, OnlyTheChangedCellIsDrawn) {
  print("\x1b[>5hhello world\nsecond line");
  frame();
  print("\x1b[1;7HW");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;7H\x1b[0;37;40mW\x1b[0m");
  print("\x1b[1;7HW");  // the same character again changes nothing
  EXPECT_EQ(frame(), "");
}

TEST_F(PresenterTest, CellsOfOneRowRunOnWithoutMoves) {
  print("\x1b[>5h");
  frame();
  print("\x1b[5;10Habc\x1b[5;20Hxy");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[5;10H\x1b[0;37;40mabc\x1b[5;20Hxy\x1b[0m");
}

TEST_F(PresenterTest, BlanksBetweenWordsKeepThePen) {
  print("\x1b[>5h");
  frame();
  print("\x1b[31mred text\x1b[37m and \x1b[42mbar bar\x1b[37m");
  // The blanks, unchanged, are written again as spaces rather than jumped
  // over with cursor moves.
  EXPECT_EQ(frame(),
            "\x1b[?25l\x1b[0;31;40mred text \x1b[0;37;40mand \x1b[0;30;42mbar bar\x1b[0m");
}

TEST_F(PresenterTest, ColoursAndReverseVideo) {
  print("\x1b[>5h");
  frame();
  print("\x1b[31mR\x1b[46mC\x1b[47mW\x1b[37m.");
  EXPECT_EQ(frame(),
            "\x1b[?25l"
            "\x1b[0;31;40mR"       // red characters on black
            "\x1b[0;30;46mC"       // cyan reverse: filled with cyan, dark character
            "\x1b[0;30;47mW"       // white reverse
            "\x1b[0;37;40m."       // white again
            "\x1b[0m");
}

TEST_F(PresenterTest, ReversedBlanksAreFilled) {
  print("\x1b[>5h\x1b[42m   \x1b[37m");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;30;42m   \x1b[0;40m" + std::string(77, ' ') +
                         black_rows(2) + "\x1b[0m\x1b[1;4H");
}

TEST_F(PresenterTest, ErasedTextBecomesBlank) {
  print("\x1b[>5hab");
  frame();
  print("\x1b[1;1H\x1b[2K");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;1H\x1b[0;40m  \x1b[0m\x1b[1;1H");
}

TEST_F(PresenterTest, TwoByteCharacterIsDrawnOnceInTwoColumns) {
  print("\x1b[>5h");
  frame();
  print(cp932("漢字a"));
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0;37;40m漢字a\x1b[0m");
}

TEST_F(PresenterTest, AmbiguousWidthGlyphKeepsItsTwoColumns) {
  // Some terminals draw an arrow one column wide: the second column is
  // blanked first and the glyph placed, so both cases look right.
  print("\x1b[>5h");
  frame();
  print(cp932("→x"));
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0;37;40m\x1b[1;2H \x1b[1;1H→\x1b[1;3Hx\x1b[0m");
}

TEST_F(PresenterTest, ChangedHalfRedrawsTheWholeCharacter) {
  print("\x1b[>5h");
  print(cp932("あい"));
  frame();
  print("\x1b[1;4Hz");  // over the right half of い
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;3H\x1b[0;40m \x1b[0;37;40mz\x1b[0m");
}

TEST_F(PresenterTest, CursorMoveAloneIsOnlyAMove) {
  print("\x1b[>5lab");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mab" + std::string(78, ' ') +
                         black_rows(2) + "\x1b[0m\x1b[1;3H\x1b[?25h");
  print("\x1b[10;20H");
  EXPECT_EQ(frame(), "\x1b[10;20H");
  print("\x1b[>5h");
  EXPECT_EQ(frame(), "\x1b[?25l");
  print("\x1b[>5l");
  EXPECT_EQ(frame(), "\x1b[?25h");
}

TEST_F(PresenterTest, InvalidationDrawsEverythingAgain) {
  print("\x1b[>5hone");
  frame();
  machine::presenter_invalidate();
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mone" + std::string(77, ' ') +
                         black_rows(2) + "\x1b[0m\x1b[1;4H");
}

// A larger terminal shows the screen at its top left; the rest stays as
// the clear left it.
TEST_F(PresenterTest, LargerTerminalShowsTheScreenAtTheTopLeft) {
  machine::presenter_resize(100, 30);
  print("\x1b[>5h\x1b[25;80HZ");
  const std::string bytes = frame();
  EXPECT_EQ(bytes.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;40m" + std::string(80, ' ') +
                            "\x1b[2;1H", 0),
            0u)
      << bytes.substr(0, 80);
  EXPECT_NE(bytes.find("\x1b[25;1H" + std::string(79, ' ') + "\x1b[0;37;40mZ"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[26;"), std::string::npos);
}

// Smaller than 80 x 24: the notice alone, once, in the terminal's colours,
// in lines that fit the terminal; when the size is back the screen is drawn
// whole.
TEST_F(PresenterTest, SmallerTerminalShowsTheSizeNoticeUntilItIsLargeEnough) {
  print("\x1b[>5hmenu");
  frame();
  const std::string cleared = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0m";
  machine::presenter_resize(70, 24);
  EXPECT_EQ(frame(), cleared + "\x1b[1;1Htov: the screen needs 80 x 24 cells;\x1b[2;1Hthis one has 70 x 24");
  print("\x1b[1;1HMENU");
  EXPECT_EQ(frame(), "");
  const struct {
    int columns, rows;
    std::string notice;
  } sizes[] = {
      {80, 23, "\x1b[1;1Htov: the screen needs a terminal of at least 80 x 24 cells; this one has 80 x 23"},
      {40, 25, "\x1b[1;1Htov: the screen needs 80 x 24 cells;\x1b[2;1Hthis one has 40 x 25"},
      {39, 10, "\x1b[1;1Htov: needs 80 x 24\x1b[2;1Hhas 39 x 10"},
      {18, 2, "\x1b[1;1Htov: needs 80 x 24\x1b[2;1Hhas 18 x 2"},
      {10, 5, "\x1b[1;1Htov: needs\x1b[2;1Hhas 10 x 5"},
      {30, 1, "\x1b[1;1Htov: needs 80 x 24"},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    machine::presenter_resize(size.columns, size.rows);
    EXPECT_EQ(frame(), cleared + size.notice);
  }
  machine::presenter_resize(80, 25);
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mMENU" + std::string(76, ' ') +
                         black_rows(2) + "\x1b[0m\x1b[1;5H");
}

// On 24 rows the terminal shows rows 1 to 24, and rows 2 to 25 while the
// cursor stands on row 25; each change of view draws the screen whole.
TEST_F(PresenterTest, TwentyFourRowsFollowTheCursor) {
  machine::presenter_resize(80, 24);
  print("\x1b[>5lTOP\x1b[25;1HBOTTOM\x1b[24;1Hlast but one");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mTOP" + std::string(77, ' ') +
                         black_rows(2, 23) + "\x1b[24;1Hlast but one" + std::string(68, ' ') +
                         "\x1b[0m\x1b[24;13H\x1b[?25h");
  print("\x1b[25;7H");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;40m" + std::string(80, ' ') +
                         black_rows(2, 22) + "\x1b[23;1H\x1b[0;37;40mlast but one" +
                         std::string(68, ' ') + "\x1b[24;1HBOTTOM" + std::string(74, ' ') +
                         "\x1b[0m\x1b[24;7H\x1b[?25h");
  print("\x1b[25;1Hbottom");  // the view stays while the cursor does
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[24;1H\x1b[0;37;40mbottom\x1b[0m\x1b[?25h");
  print("\x1b[1;4H");
  const std::string back = frame();
  EXPECT_EQ(back.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mTOP", 0), 0u) << back.substr(0, 60);
  EXPECT_EQ(back.find("bottom"), std::string::npos);
}

// The last frame: cleared in the terminal's colours, only the text drawn
// again (in its colours, so it stays readable on any theme), the cursor
// placed and shown as the model has it.
TEST_F(PresenterTest, LastFrameLeavesTheTextOnTheTerminalsOwnColours) {
  print("\x1b[>5hmenu\x1b[3;1H\x1b[46m bar \x1b[37m");
  frame();
  print("\x1b[1;1H\x1b[2J\t\t ");
  print(cp932("ごくろうさまでした。"));
  print("\n\x1b[>5l");
  EXPECT_EQ(machine::presenter_final_frame(),
            "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[1;18H\x1b[0;37;40mごくろうさまでした。\x1b[0m"
            "\x1b[2;1H\x1b[?25h");
}

// NEC's half-width specials take one cell each, drawn with their glyphs.
TEST_F(PresenterTest, HalfWidthSpecialsTakeOneCellEach) {
  print("\x1b[>5h");
  frame();
  print("\x85\x40\x86\x55\x85\xafx");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0;37;40m!─ｱx\x1b[0m");
}

TEST_F(PresenterTest, TextLayerOffShowsNoText) {
  print("\x1b[>5hab");
  frame();
  machine::display().text_display_on = 0;
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;1H\x1b[0;40m  \x1b[0m");
}

TEST_F(PresenterTest, SecretCellsShowNothing) {
  print("\x1b[>5h\x1b[8mab\x1b[0mc");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;40m  \x1b[0;37;40mc" + std::string(77, ' ') +
                         black_rows(2) + "\x1b[0m\x1b[1;4H");
}

// A picture drawn in cells: blank cells show '#' in true colour.
machine::blank_look hash_blank(int, int, machine::picture_cell* look) {
  std::strcpy(look->glyph, "#");
  look->foreground = machine::colour_rgb | 0x102030;
  look->background = machine::colour_rgb | 0x405060;
  return machine::blank_look::glyph;
}
bool no_begin(std::string*, const machine::frame_view&) { return false; }
void no_end(std::string*) {}
const machine::picture_method hash_picture = {"hash", no_begin, hash_blank, no_end};

TEST_F(PresenterTest, BlankCellsShowThePictureAndTextStandsOverIt) {
  machine::use_picture_layer(hash_picture);
  print("\x1b[>5h\x1b[1;2HT");
  EXPECT_EQ(frame(),
            "\x1b[?25l\x1b[0m\x1b[H\x1b[2J"
            "\x1b[0;38;2;16;32;48;48;2;64;80;96m#"
            "\x1b[0;37;40mT"
            "\x1b[0;38;2;16;32;48;48;2;64;80;96m" +
                std::string(78, '#') + black_rows(2, 25, '#') +
                "\x1b[0m\x1b[1;3H");  // after the last column the cursor is placed anew
  // A reversed cell is filled with its colour, not the picture.
  print("\x1b[1;1H\x1b[41m \x1b[37m");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;1H\x1b[0;30;41m \x1b[0m");
}

}  // namespace
}  // namespace tov::testing
