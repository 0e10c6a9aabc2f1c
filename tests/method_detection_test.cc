// The choice of picture method from the environment: TERM, TMUX and TOV_PICTURES.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/present/method_detection.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

TEST(PictureChoice, EnvironmentDecides) {
  struct choice_case {
    std::vector<const char*> environment;
    const char* method;
  };
  const choice_case cases[] = {
      {{"TERM=xterm-kitty"}, "kitty"},
      {{"TERM=mlterm"}, "sixel"},
      {{"TERM=xterm-256color"}, "symbols"},
      {{"TERM=linux"}, "none"},
      {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"}, "symbols"},
      {{"TERM=xterm-kitty", "TMUX="}, "kitty"},
      {{"TERM=xterm-kitty", "TMUX=/tmp/t,1,0", "TOV_PICTURES=kitty"}, "kitty"},
      {{"TERM=xterm-256color", "TOV_PICTURES=sixel"}, "sixel"},
      {{"TERM=xterm-kitty", "TOV_PICTURES=symbols"}, "symbols"},
      {{"TERM=xterm-kitty", "TOV_PICTURES=none"}, "none"},
      {{"TERM=mlterm", "TOV_PICTURES=pictures"}, "sixel"},
  };
  for (const choice_case& c : cases) {
    std::string shown;
    for (const char* e : c.environment) shown += std::string(e) + " ";
    SCOPED_TRACE(shown);
    std::vector<const char*> environment = c.environment;
    environment.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_STREQ(m::choose_picture_method(environment.data()).name, c.method);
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
