// The start-up queries and their answers: what each terminal answers is
// read into the replies and taken out of the input, typed keys around the
// answers stay, an answer cut at the end waits for its rest, and nothing
// after the device attributes reply (the fence) is taken.
#include "machine/terminal/terminal_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace tov::machine {
namespace {

// The queries: the version first, the device attributes query last, the
// size request only when asked for and just before the fence; the kitty
// graphics query in a round of its own, with its fence.
TEST(TerminalRepliesQueriesTest, OneWriteWithTheDeviceAttributesLast) {
  EXPECT_EQ(terminal_queries(false), "\x1b[>0q\x1b[?u\x1b[16t\x1b[14t\x1b[c");
  EXPECT_EQ(terminal_queries(true), "\x1b[>0q\x1b[?u\x1b[16t\x1b[14t\x1b[8;25;80t\x1b[c");
  EXPECT_EQ(graphics_queries(), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
}

// What the terminals answer (as recorded from xterm 379, xterm -ti vt340
// with window operations allowed, kitty 0.26 and tmux 3.3a), with keys
// typed around it.
TEST(TerminalRepliesTest, EachTerminalsAnswersAreReadAndTakenOut) {
  struct reply_case {
    const char* what;
    std::string input;
    std::string left;  // what stays for the keyboard
    int terminal_class;
    bool sixel, keyboard, graphics, tmux;
    int cell_width, cell_height, area_width, area_height;
  };
  const reply_case cases[] = {
      {"xterm", "\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "", 64, false, false,
       false, false, 0, 0, 0, 0},
      {"xterm as a VT340, window operations allowed",
       "\x1bP>|XTerm(379)\x1b\\\x1b[6;16;8t\x1b[4;384;640t\x1b[?63;1;2;4;6;9;15;16;22;28c", "", 63,
       true, false, false, false, 8, 16, 640, 384},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[?0u\x1b[6;17;9t\x1b[4;425;720t\x1b[?62;c",
       "", 62, false, true, true, false, 9, 17, 720, 425},
      {"a kitty graphics error is no graphics",
       "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", "", 62, false, false, false, false, 0, 0, 0, 0},
      {"tmux", "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", "", 1, false, false, false, true, 0, 0, 0, 0},
      {"a name that only starts like tmux's is not tmux", "\x1bP>|tmuxterm 1\x1b\\\x1b[?62;c", "", 62,
       false, false, false, false, 0, 0, 0, 0},
      {"attribute 4 as the class is no sixel", "\x1b[?4;6c", "", 4, false, false, false, false, 0, 0, 0,
       0},
      {"keys typed before and between the answers",
       "a\x1b[A\x1b[?0ub\x1b[6;16;8t\x1bOPc\x1b[?62;4c", "a\x1b[Ab\x1bOPc", 62, true, true, false, false,
       8, 16, 0, 0},
      {"a lone ESC typed before the answer", "\x1b\x1b[?62;c", "\x1b", 62, false, false, false, false, 0,
       0, 0, 0},
      {"nothing after the fence is taken", "\x1b[?62;cx\x1b[?0u\x1b[6;16;8t",
       "x\x1b[?0u\x1b[6;16;8t", 62, false, false, false, false, 0, 0, 0, 0},
      {"a report of another kind is taken without meaning", "\x1b[8;80;25t\x1b[?1;2c", "", 1, false,
       false, false, false, 0, 0, 0, 0},
  };
  for (const reply_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.input;
    terminal_replies replies;
    EXPECT_EQ(take_terminal_replies(&bytes, &replies), reply_scan::fenced);
    EXPECT_EQ(bytes, c.left);
    EXPECT_TRUE(replies.answered);
    EXPECT_EQ(replies.terminal_class, c.terminal_class);
    EXPECT_EQ(replies.sixel, c.sixel);
    EXPECT_EQ(replies.keyboard_protocol, c.keyboard);
    EXPECT_EQ(replies.kitty_graphics, c.graphics);
    EXPECT_EQ(replies.tmux, c.tmux);
    EXPECT_EQ(replies.xterm, std::string(c.what).rfind("xterm", 0) == 0);  // "XTerm(379)"
    EXPECT_EQ(replies.cell_width, c.cell_width);
    EXPECT_EQ(replies.cell_height, c.cell_height);
    EXPECT_EQ(replies.area_width, c.area_width);
    EXPECT_EQ(replies.area_height, c.area_height);
  }
}

// An answer cut at the end of what was read waits for its rest, whichever
// byte it was cut after; the whole is then read as if it came at once.
TEST(TerminalRepliesTest, AnAnswerCutAnywhereWaitsForItsRest) {
  const std::string whole = "k\x1b_Gi=31;OK\x1b\\\x1b[?0u\x1b[6;16;8t\x1b[?62;c";
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::string bytes = whole.substr(0, cut);
    terminal_replies replies;
    const reply_scan first = take_terminal_replies(&bytes, &replies);
    // Cut inside an answer: more is on the way; cut between them: open.
    const bool between = cut == 1 || cut == 13 || cut == 18 || cut == 27;
    EXPECT_EQ(first, between ? reply_scan::open : reply_scan::cut);
    bytes += whole.substr(cut);
    EXPECT_EQ(take_terminal_replies(&bytes, &replies), reply_scan::fenced);
    EXPECT_EQ(bytes, "k");
    EXPECT_TRUE(replies.kitty_graphics);
    EXPECT_TRUE(replies.keyboard_protocol);
    EXPECT_EQ(replies.cell_height, 16);
    EXPECT_EQ(replies.terminal_class, 62);
  }
}

// Without the fence nothing is answered yet, and keys are never taken: an
// APC string that is not a graphics answer, and one too long to be one,
// and a DCS string that is not a version answer (Alt+P, then keys), stay
// for the keyboard.
TEST(TerminalRepliesTest, KeysAreNeverTakenForAnswers) {
  std::string bytes = "abc\x1b[1;5A\x1b_Xnot ours\x1b\\";
  terminal_replies replies;
  EXPECT_EQ(take_terminal_replies(&bytes, &replies), reply_scan::open);
  EXPECT_EQ(bytes, "abc\x1b[1;5A\x1b_Xnot ours\x1b\\");
  EXPECT_FALSE(replies.answered);

  std::string long_string = "\x1b_G" + std::string(300, 'x') + "\x1b[?62;c";
  EXPECT_EQ(take_terminal_replies(&long_string, &replies), reply_scan::fenced);
  EXPECT_EQ(long_string, "\x1b_G" + std::string(300, 'x'));
  EXPECT_FALSE(replies.kitty_graphics);

  std::string alt_underscore = "\x1b_Gx\x1b[?62;c";  // Alt+_, then G and x typed
  EXPECT_EQ(take_terminal_replies(&alt_underscore, &replies), reply_scan::fenced);
  EXPECT_EQ(alt_underscore, "\x1b_Gx");
  EXPECT_FALSE(replies.kitty_graphics);

  for (const std::string typed : {"\x1bPx", "\x1bP>x", "\x1bPtmux 3.3a\x1b\\"}) {
    SCOPED_TRACE(typed);
    std::string alt_p = typed + "\x1b[?62;c";
    terminal_replies fresh;
    EXPECT_EQ(take_terminal_replies(&alt_p, &fresh), reply_scan::fenced);
    EXPECT_EQ(alt_p, typed);
    EXPECT_FALSE(fresh.tmux);
  }
}

}  // namespace
}  // namespace tov::machine
