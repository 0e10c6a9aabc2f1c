// Test helper for operations that end the process: inside a death-test
// child, what is printed from now on is collected, and at the exit the
// printed bytes and the screen are kept in files beside the test's
// directory, so that the parent can compare them after EXPECT_EXIT.
#pragma once

#include <string>

namespace tov::testing {

// What a process printed before it exited, and its screen at the exit
// (25 rows, trailing blanks removed, joined by "\n").
struct exit_capture {
  std::string out;
  std::string screen;
};

// In the child: starts collecting and arranges for the files to be written
// at the exit. dir is the test's temporary directory (the files go beside it).
void capture_until_exit(const std::string& dir);

// In the parent: reads and removes the files the child left.
exit_capture read_exit_capture(const std::string& dir);

}  // namespace tov::testing
