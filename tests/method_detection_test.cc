// The choice of picture method from the environment (TERM, TMUX,
// TOV_PICTURES) and the terminal's answers to the start-up queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/terminal/terminal_replies.h"
#include "machine/present/method_detection.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

// What the terminals answered (recorded): no answer at all, xterm, xterm as
// a VT340 (sixel), kitty, tmux, the Linux console, mlterm, foot.
const std::string none;
const std::string xterm = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string xterm_vt340 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
const std::string kitty = "\x1b_Gi=31;OK\x1b\\\x1b[?0u\x1b[6;16;8t\x1b[?62;c";
const std::string kitty_graphics_refused = "\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62;c";
const std::string tmux = "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c";
const std::string tmux_attributes_only = "\x1b[?1;2c";
const std::string linux_console = "\x1b[?6c";
const std::string mlterm = "\x1b[?63;1;2;3;4;7;29c";
const std::string foot = "\x1b[?62;4;22c";

TEST(MethodDetectionTest, EnvironmentAndAnswersDecide) {
  struct choice_case {
    std::vector<const char*> environment;
    const std::string& answers;
    const char* method;
  };
  const choice_case cases[] = {
      // No answer: the environment alone, as libchafa reads it.
      {{"TERM=xterm-kitty"}, none, "kitty"},
      {{"TERM=mlterm"}, none, "sixel"},
      {{"TERM=xterm-256color"}, none, "symbols"},
      {{"TERM=xterm"}, none, "none"},
      {{"TERM=linux"}, none, "none"},
      // The answers: kitty's graphics reply, sixel in the attributes, a
      // VT220 or later for true colour; a terminal that answered has said
      // which protocols it has.
      {{"TERM=xterm", "XTERM_VERSION=XTerm(379)"}, xterm, "symbols"},
      {{"TERM=xterm", "XTERM_VERSION=XTerm(379)"}, xterm_vt340, "sixel"},
      {{"TERM=xterm-kitty"}, kitty, "kitty"},
      {{"TERM=xterm-256color"}, kitty, "kitty"},
      {{"TERM=xterm-kitty"}, kitty_graphics_refused, "symbols"},
      {{"TERM=mlterm"}, mlterm, "sixel"},
      {{"TERM=foot"}, foot, "sixel"},
      {{"TERM=mlterm"}, xterm, "symbols"},
      {{"TERM=linux"}, linux_console, "none"},
      {{"TERM=xterm-256color"}, linux_console, "symbols"},
      // tmux passes no pictures: symbols, whatever the outer terminal.
      {{"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"}, tmux, "symbols"},
      {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"}, kitty, "symbols"},
      {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"}, none, "symbols"},
      {{"TERM=xterm-kitty", "TMUX="}, none, "kitty"},
      // Where ssh, sudo or su dropped TMUX: TERM says tmux (or screen), or
      // tmux's version answer does.
      {{"TERM=tmux-256color", "TMUX="}, tmux, "symbols"},
      {{"TERM=tmux-256color"}, none, "symbols"},
      {{"TERM=screen-256color"}, tmux_attributes_only, "symbols"},
      {{"TERM=screen"}, none, "symbols"},
      {{"TERM=xterm"}, tmux, "symbols"},
      {{"TERM=xterm-kitty"}, tmux, "symbols"},
      // TOV_PICTURES forces a method; an unknown value leaves it to the
      // terminal.
      {{"TERM=xterm-kitty", "TMUX=/tmp/t,1,0", "TOV_PICTURES=kitty"}, tmux, "kitty"},
      {{"TERM=xterm-256color", "TOV_PICTURES=sixel"}, xterm, "sixel"},
      {{"TERM=xterm-kitty", "TOV_PICTURES=symbols"}, kitty, "symbols"},
      {{"TERM=xterm", "TOV_PICTURES=none"}, xterm_vt340, "none"},
      {{"TERM=mlterm", "TOV_PICTURES=pictures"}, none, "sixel"},
      {{"TERM=xterm", "TOV_PICTURES=pictures"}, xterm_vt340, "sixel"},
      {{"TERM=xterm", "TOV_PICTURES="}, xterm_vt340, "sixel"},  // empty: as if not set
  };
  for (const choice_case& c : cases) {
    std::string shown;
    for (const char* e : c.environment) shown += std::string(e) + " ";
    SCOPED_TRACE(shown + (c.answers.empty() ? "(no answer)" : c.answers.substr(1)));
    std::vector<const char*> environment = c.environment;
    environment.push_back(nullptr);
    m::terminal_replies replies;
    std::string answers = c.answers;
    EXPECT_EQ(m::take_terminal_replies(&answers, &replies),
              c.answers.empty() ? m::reply_scan::open : m::reply_scan::fenced);
    ::testing::internal::CaptureStderr();
    EXPECT_STREQ(m::choose_picture_method(environment.data(), replies).name, c.method);
    std::string said = ::testing::internal::GetCapturedStderr();
    if (shown.find("pictures") != std::string::npos) {
      EXPECT_EQ(said,
                "tov: TOV_PICTURES=pictures is not one of kitty, sixel, symbols, none; the "
                "terminal decides\n");
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

}  // namespace
}  // namespace tov::testing
