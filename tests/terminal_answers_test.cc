// The terminal's answers to the start-up queries on a real pseudo-terminal:
// a pretend terminal answers late (after the time the first wait gives
// them) or not at all, and no answer ever reaches the program as keys; the
// keyboard protocol is pushed once the late answers are in; typed keys go
// through either way.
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

// kitty's answers to the queries, as recorded: graphics, keyboard
// protocol, cell and text area sizes, device attributes.
const std::string kitty_answers =
    "\x1b_Gi=31;OK\x1b\\\x1b[?0u\x1b[6;16;8t\x1b[4;400;640t\x1b[?62;c";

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

TEST(TerminalAnswers, LateAnswersAreNeverTakenForKeys) {
  pty_terminal term;
  term.set_answers(kitty_answers, 0.6);  // well after the first wait gave up
  ASSERT_TRUE(term.start({TOV_TERMINAL_PROBE}, "/", {"TMUX=", "TERM=xterm-256color"}));
  ASSERT_TRUE(term.read_until("press a key:", seconds)) << term.output();
  // The queries went out in one write, the kitty graphics query first and
  // the device attributes query last.
  EXPECT_NE(term.output().find("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?u\x1b[16t\x1b[14t\x1b[c"),
            std::string::npos);
  // The answers come while the probe waits for a key: taken out, and the
  // keyboard protocol they offer pushed.
  ASSERT_TRUE(term.read_until("\x1b[>25u", seconds)) << term.output();
  term.pump(0.3);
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

TEST(TerminalAnswers, KeysGoThroughOnATerminalThatNeverAnswers) {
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

}  // namespace
}  // namespace tov::testing
