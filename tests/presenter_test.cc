// The presenter: the bytes that bring a terminal from what it shows to what
// the machine's text layer shows. Only changed cells are drawn; colours,
// reverse video and wide glyphs as a UTF-8 terminal needs them.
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

class Presenter : public MachineTest {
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

TEST_F(Presenter, FirstFrameClearsAndDraws) {
  print("\x1b[>5hab");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37mab\x1b[0m");
  EXPECT_EQ(frame(), "");
}

TEST_F(Presenter, OnlyTheChangedCellIsDrawn) {
  print("\x1b[>5hhello world\nsecond line");
  frame();
  print("\x1b[1;7HW");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;7H\x1b[0;37mW\x1b[0m");
  print("\x1b[1;7HW");  // the same character again changes nothing
  EXPECT_EQ(frame(), "");
}

TEST_F(Presenter, CellsOfOneRowRunOnWithoutMoves) {
  print("\x1b[>5h");
  frame();
  print("\x1b[5;10Habc\x1b[5;20Hxy");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[5;10H\x1b[0;37mabc\x1b[5;20Hxy\x1b[0m");
}

TEST_F(Presenter, BlanksBetweenWordsKeepThePen) {
  print("\x1b[>5h");
  frame();
  print("\x1b[31mred text\x1b[37m and \x1b[42mbar bar\x1b[37m");
  // The blanks, unchanged, are written again as spaces rather than jumped
  // over with cursor moves.
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0;31mred text \x1b[0;37mand \x1b[0;30;42mbar bar\x1b[0m");
}

TEST_F(Presenter, ColoursAndReverseVideo) {
  print("\x1b[>5h");
  frame();
  print("\x1b[31mR\x1b[46mC\x1b[47mW\x1b[37m.");
  EXPECT_EQ(frame(),
            "\x1b[?25l"
            "\x1b[0;31mR"          // red characters
            "\x1b[0;30;46mC"       // cyan reverse: filled with cyan, dark character
            "\x1b[0;30;47mW"       // white reverse
            "\x1b[0;37m."          // white again
            "\x1b[0m");
}

TEST_F(Presenter, ReversedBlanksAreFilled) {
  print("\x1b[>5h\x1b[42m   \x1b[37m");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;30;42m   \x1b[0m");
}

TEST_F(Presenter, ErasedTextBecomesBlank) {
  print("\x1b[>5hab");
  frame();
  print("\x1b[1;1H\x1b[2K");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;1H\x1b[0m  \x1b[1;1H");
}

TEST_F(Presenter, TwoByteCharacterIsDrawnOnceInTwoColumns) {
  print("\x1b[>5h");
  frame();
  print(cp932("漢字a"));
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0;37m漢字a\x1b[0m");
}

TEST_F(Presenter, AmbiguousWidthGlyphKeepsItsTwoColumns) {
  // Some terminals draw an arrow one column wide: the second column is
  // blanked first and the glyph placed, so both cases look right.
  print("\x1b[>5h");
  frame();
  print(cp932("→x"));
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0;37m\x1b[1;2H \x1b[1;1H→\x1b[1;3Hx\x1b[0m");
}

TEST_F(Presenter, ChangedHalfRedrawsTheWholeCharacter) {
  print("\x1b[>5h");
  print(cp932("あい"));
  frame();
  print("\x1b[1;4Hz");  // over the right half of い
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;3H\x1b[0m \x1b[0;37mz\x1b[0m");
}

TEST_F(Presenter, CursorMoveAloneIsOnlyAMove) {
  print("\x1b[>5lab");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37mab\x1b[0m\x1b[?25h");
  print("\x1b[10;20H");
  EXPECT_EQ(frame(), "\x1b[10;20H");
  print("\x1b[>5h");
  EXPECT_EQ(frame(), "\x1b[?25l");
  print("\x1b[>5l");
  EXPECT_EQ(frame(), "\x1b[?25h");
}

TEST_F(Presenter, InvalidationDrawsEverythingAgain) {
  print("\x1b[>5hone");
  frame();
  machine::presenter_invalidate();
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37mone\x1b[0m");
}

TEST_F(Presenter, SmallerTerminalGetsWhatFits) {
  machine::presenter_resize(10, 3);
  print("\x1b[>5h0123456789abc\x1b[5;1Hbelow");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[0;37m0123456789\x1b[0m");
}

TEST_F(Presenter, TextLayerOffShowsNoText) {
  print("\x1b[>5hab");
  frame();
  machine::display().text_display_on = 0;
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;1H\x1b[0m  ");
}

TEST_F(Presenter, SecretCellsShowNothing) {
  print("\x1b[>5h\x1b[8mab\x1b[0mc");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[0m\x1b[H\x1b[2J  \x1b[0;37mc\x1b[0m");
}

// A picture drawn in cells: blank cells show '#' in true colour.
machine::blank_look hash_blank(int, int, machine::picture_cell* look) {
  std::strcpy(look->glyph, "#");
  look->foreground = machine::colour_rgb | 0x102030;
  look->background = machine::colour_rgb | 0x405060;
  return machine::blank_look::glyph;
}
bool no_begin(std::string*, bool) { return false; }
void no_end(std::string*) {}
const machine::picture_method hash_picture = {"hash", no_begin, hash_blank, no_end};

TEST_F(Presenter, BlankCellsShowThePictureAndTextStandsOverIt) {
  machine::presenter_resize(3, 1);
  machine::use_picture_layer(hash_picture);
  print("\x1b[>5h\x1b[1;2HT");
  EXPECT_EQ(frame(),
            "\x1b[?25l\x1b[0m\x1b[H\x1b[2J"
            "\x1b[0;38;2;16;32;48;48;2;64;80;96m#"
            "\x1b[0;37mT"
            "\x1b[0;38;2;16;32;48;48;2;64;80;96m#"
            "\x1b[0m\x1b[1;3H");  // after the last column the cursor is placed anew
  // A reversed cell is filled with its colour, not the picture.
  print("\x1b[1;1H\x1b[41m \x1b[37m");
  EXPECT_EQ(frame(), "\x1b[?25l\x1b[1;1H\x1b[0;30;41m \x1b[0m");
}

}  // namespace
}  // namespace tov::testing
