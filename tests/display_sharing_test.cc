// The display state in shared memory: a program started with its descriptor
// in the environment works on the parent's display; anything else in that
// variable is not taken for a display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "machine/display_sharing.h"
#include "machine/pc98/display_state.h"
#include "tests/support/run_program.h"

#ifndef TOV_DISPLAY_CHILD
#define TOV_DISPLAY_CHILD "display_child"
#endif

namespace tov::machine {
namespace {

TEST(DisplaySharingTest, ChildWorksOnTheParentsDisplay) {
  ASSERT_EQ(share_display(), 0);
  const char* variable = std::getenv("TOV_DISPLAY_FD");
  ASSERT_NE(variable, nullptr);
  display().text_chars[1] = 0x1234;
  display().planes[0][3][5] = 0;
  testing::program_result r = testing::run_program({TOV_DISPLAY_CHILD}, "", "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "inherited=1 cell1=1234\n");
  EXPECT_EQ(display().text_chars[0], 'Z');
  EXPECT_EQ(display().planes[0][3][5], 0x5A);
  // The descriptor passes on to the programs started from here.
  EXPECT_GE(fcntl(std::atoi(variable), F_GETFD), 0);
  EXPECT_EQ(fcntl(std::atoi(variable), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(DisplaySharingTest, WhatIsNoDisplayIsNotTaken) {
  // A file of the right size that is not a sealed shared memory file.
  char path[] = "/tmp/tov-display-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  ASSERT_EQ(ftruncate(fd, sizeof(display_state)), 0);
  const std::string cases[] = {"TOV_DISPLAY_FD=" + std::to_string(fd), "TOV_DISPLAY_FD=abc",
                               "TOV_DISPLAY_FD=9999", "TOV_DISPLAY_FD=0", "TOV_DISPLAY_FD="};
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    testing::program_result r = testing::run_program({TOV_DISPLAY_CHILD}, "", "", {c});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "inherited=0 cell1=0000\n");
  }
  close(fd);
}

}  // namespace
}  // namespace tov::machine
