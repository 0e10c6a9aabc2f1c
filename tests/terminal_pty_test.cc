// The machine on a pretend terminal (a pseudo-terminal): its answers to the
// start-up queries come late (after the time the first wait gives them) or
// not at all, and no answer ever reaches the program as keys; the keyboard
// protocol is pushed once the late answers are in; typed keys go through
// either way. A kitty picture leaves the terminal with the program, at its
// end and when a signal ends it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/picture_layer_fixture.h"
#include "tests/support/pty_terminal.h"

namespace tov::testing {
namespace {

#ifndef TOV_TERMINAL_PROBE
#define TOV_TERMINAL_PROBE "terminal_probe"
#endif

// The kitty image's deletion, data and placements.
const std::string image_deleted = "\x1b_Ga=d,d=I,i=9801,q=2\x1b\\";

// Generous for a loaded machine; never a condition of passing.
constexpr double seconds = 20;

// Reads until the probe's key line (row 7, column 5) shows glyph, drawing
// the output on a terminal model (the screen is drawn by changes only, so
// the bytes hold only what changed).
bool key_shown(pty_terminal& term, terminal_model& screen, size_t& fed, const std::string& glyph) {
  for (int i = 0; i < 200; ++i) {
    screen.feed(term.output().substr(fed));
    fed = term.output().size();
    if (screen.cells[6][4].glyph == glyph && screen.cells[6][0].glyph == "g") return true;
    term.pump(0.1);
  }
  return false;
}

TEST(TerminalPtyAnswersTest, LateAnswersAreNeverTakenForKeys) {
  pty_terminal term;
  term.set_answers(kitty_answers, 0.6);  // well after the first wait gave up
  ASSERT_TRUE(term.start({TOV_TERMINAL_PROBE}, "/", {"TMUX=", "TERM=xterm-256color"}));
  ASSERT_TRUE(term.read_until("press a key:", seconds)) << term.output();
  // The first round of queries went out in one write, the version first and
  // the device attributes query last; the kitty graphics query waits for
  // its answers.
  const std::string first_round = "\x1b[>0q\x1b[?u\x1b[16t\x1b[14t\x1b[c";
  const std::string graphics_round = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
  EXPECT_NE(term.output().find(first_round), std::string::npos);
  EXPECT_EQ(term.output().find("\x1b_G"), std::string::npos);
  // The answers come while the probe waits for a key: taken out, the
  // keyboard protocol they offer pushed, and the graphics query sent, its
  // answers taken out too when they come as late.
  ASSERT_TRUE(term.read_until("\x1b[>25u", seconds)) << term.output();
  ASSERT_TRUE(term.read_until(graphics_round, seconds)) << term.output();
  EXPECT_LT(term.output().find(first_round), term.output().find(graphics_round));
  term.pump(0.9);
  EXPECT_EQ(term.output().find("got "), std::string::npos) << term.output();
  term.send("x");
  ASSERT_TRUE(term.read_until("got x", seconds)) << term.output();
  EXPECT_EQ(term.output().find("got ", term.output().find("\x1b[>25u")),
            term.output().find("got x"));  // no other key before it
  term.send("q");
  EXPECT_EQ(term.wait_exit(seconds), 0) << term.output();
  // The protocol is popped at the end.
  EXPECT_NE(term.output().find("\x1b[<u", term.output().find("got x")), std::string::npos);
}

TEST(TerminalPtyAnswersTest, KeysGoThroughOnATerminalThatNeverAnswers) {
  pty_terminal term;
  ASSERT_TRUE(term.start({TOV_TERMINAL_PROBE}, "/", {"TMUX=", "TERM=xterm-256color"}));
  ASSERT_TRUE(term.read_until("press a key:", seconds)) << term.output();
  terminal_model screen;
  size_t fed = 0;
  term.send("x");
  ASSERT_TRUE(key_shown(term, screen, fed, "x")) << term.output();
  term.send("\x1b");  // a lone ESC is still the ESC key (shown as "?")
  ASSERT_TRUE(key_shown(term, screen, fed, "?")) << term.output();
  term.send("y");
  ASSERT_TRUE(key_shown(term, screen, fed, "y")) << term.output();
  EXPECT_EQ(term.output().find("\x1b[>25u"), std::string::npos);  // no protocol offered
  term.send("q");
  EXPECT_EQ(term.wait_exit(seconds), 0) << term.output();
}

// tovload on its own in kitty: the picture sent, then taken off the
// terminal (image data and placement) when it ends after its key, and when
// an interrupt ends it.
TEST(TerminalPtyPicturesTest, AKittyPictureLeavesWithTheProgram) {
  const std::string picture = std::string(TOV_SOURCE_DIR) + "/sample/files/SHAPES.GIF";
  for (const std::string ending : {"x", "\x03"}) {
    SCOPED_TRACE(ending == "x" ? "a key" : "an interrupt");
    pty_terminal term;
    term.set_answers(kitty_answers, 0);
    ASSERT_TRUE(term.start({TOV_BUILD_DIR "/tovload", picture}, "/",
                           {"TMUX=", "TERM=xterm-kitty", "TOV_PICTURES="}));
    ASSERT_TRUE(term.read_until("\x1b_Ga=p,", seconds)) << term.output().substr(0, 300);
    const size_t shown = term.output().size();
    EXPECT_EQ(term.output().find(image_deleted), std::string::npos);
    term.send(ending);
    const int code = term.wait_exit(seconds);
    EXPECT_EQ(code, ending == "x" ? 0 : 128 + 2) << term.output().substr(shown);
    EXPECT_NE(term.output().find(image_deleted, shown), std::string::npos)
        << term.output().substr(shown);
  }
}

// The terminal's answers come after tovload has shown its picture by the
// environment's reading (kitty): the choice made again on them keeps what
// the terminal holds, so an interrupt still takes the picture off.
TEST(TerminalPtyPicturesTest, AKittyPictureShownBeforeLateAnswersStillLeaves) {
  const std::string picture = std::string(TOV_SOURCE_DIR) + "/sample/files/SHAPES.GIF";
  pty_terminal term;
  term.set_answers(kitty_answers, 0.6);  // well after the first wait gave up
  ASSERT_TRUE(term.start({TOV_BUILD_DIR "/tovload", picture}, "/",
                         {"TMUX=", "TERM=xterm-kitty", "TOV_PICTURES="}));
  ASSERT_TRUE(term.read_until("\x1b_Ga=p,", seconds)) << term.output().substr(0, 300);
  // The late answers are taken: the keyboard protocol is pushed on them.
  ASSERT_TRUE(term.read_until("\x1b[>25u", seconds)) << term.output().substr(0, 300);
  const size_t answered = term.output().size();
  // Sent once: the picture the terminal holds is not forgotten and sent again
  // (while it was forgotten, an interrupt would have left it on the screen).
  const std::string& out = term.output();
  int sent = 0;
  for (size_t at = out.find("\x1b_Ga=t,"); at != std::string::npos; at = out.find("\x1b_Ga=t,", at + 1)) ++sent;
  EXPECT_EQ(sent, 1);
  term.send("\x03");
  EXPECT_EQ(term.wait_exit(seconds), 128 + 2) << term.output().substr(answered);
  EXPECT_NE(term.output().find(image_deleted, answered), std::string::npos)
      << term.output().substr(answered);
}

}  // namespace
}  // namespace tov::testing
