// Keeping what a death-test child printed before its exit.
#include "tests/support/exit_capture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/test_machine.h"
#include "machine/pc98/character_halves.h"
#include "machine/present/row_text.h"

namespace tov::testing {

namespace {

std::string capture_base;  // path prefix of the two files, set in the child

// Writes text to a file whole.
void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Reads and removes a file; empty when it is missing.
std::string take_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(path.c_str());
  return ss.str();
}

// At the exit: the printed bytes and the screen rows go to their files.
void write_capture_at_exit() {
  std::fflush(stdout);
  write_text(capture_base + ".out", machine::capture_end());
  std::string screen;
  for (int r = 0; r < 25; ++r) {
    std::string text = machine::row_text(r);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (r) screen += '\n';
    screen += text;
  }
  write_text(capture_base + ".screen", screen);
}

}  // namespace

void capture_until_exit(const std::string& dir) {
  capture_base = dir + ".exit";
  machine::capture_begin();
  std::atexit(write_capture_at_exit);
}

exit_capture read_exit_capture(const std::string& dir) {
  const std::string base = dir + ".exit";
  exit_capture result;
  result.out = take_text(base + ".out");
  result.screen = take_text(base + ".screen");
  return result;
}

}  // namespace tov::testing
