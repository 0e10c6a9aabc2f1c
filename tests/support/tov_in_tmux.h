// Test fixture: the built tov run from a shell in a tmux pane (80 x 25, a
// private server) over a data directory and a picture directory made for
// the test; screens are waited for with a bound and read back as rows, and
// the end of a run is checked for the farewell line, the exit code and the
// terminal given back cooked with its settings as before.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tmux_session.h"

namespace tov::testing {

// Long enough for the sanitizer build's tov on a busy machine.
constexpr double tov_wait_seconds = 20;

// Lines tov shows, as the pane has them (UTF-8).
extern const std::string key_wait;     // the key wait after a view
extern const std::string dest_prompt;  // the destination prompt
extern const std::string farewell;     // the last line of a run

// The pane's rows, trailing blanks removed.
std::vector<std::string> rows_of(const std::string& screen);

// The pane's first row, trailing blanks removed.
std::string first_row(const std::string& screen);

// Whether screen holds needle.
bool has(const std::string& screen, const std::string& needle);

// Whether a screen holds Unicode block elements (U+2580 to U+259F), with
// which pictures are drawn inside tmux.
bool has_blocks(const std::string& screen);

// Whether the screen is the key wait after a view: that line alone at the
// top, no other screen left under it.
bool key_wait_alone(const std::string& screen);

class TovInTmux : public ::testing::Test {
 protected:
  // name goes into the test directory's name.
  explicit TovInTmux(std::string name) : name_(std::move(name)) {}

  // Skips without tmux; makes the test directory with data/ and pics/ and
  // the settings file "0000" (stop, keep, graphic off, continuous).
  void SetUp() override;
  // Ends the tmux server, then removes the test directory.
  void TearDown() override;

  // Writes bytes as the whole file at path.
  static void write(const std::string& path, const std::string& bytes);
  // A file of the test directory.
  std::string read(const std::string& name) const;
  // Whether a file of the test directory exists.
  bool exists(const std::string& name) const;

  // Writes data/CPDIR.P0 listing out/LETTER/ of the test directory for each
  // letter of letters.
  void write_destinations(const std::string& letters);
  // Writes view.sh, a viewer that adds its argument as a line to views.txt,
  // and a data/gload.dat that runs it for .PIC files; its path.
  std::string write_recording_viewer();
  // The recording viewer's record: one line per view, its argument.
  std::string views() const;

  // Starts the session in pics/ with pictures off and runs tov on data/
  // from a shell line that saves the terminal's settings before and after,
  // prints "exit=CODE" and then reads one typed line back as "typed=...".
  void start_recorded_run();
  // Checks the end of a recorded run: the farewell line and "exit=0", the
  // shell's cursor shown again, what is typed echoed before RETURN, and the
  // terminal's settings as found before the run.
  void expect_farewell_and_terminal_given_back();

  // Waits for a screen that passes test; the screen is kept in shown.
  bool wait(const std::function<bool(const std::string&)>& test);
  // Waits until the terminal's cursor is as given: "shown column row" or
  // "hidden" (tmux's view of it, counted from 0); what was seen is kept in
  // cursor_seen.
  bool wait_cursor(const std::string& expected);
  // Types an answer into the prompt's field and RETURN.
  void answer(const std::string& text);

  std::string dir;
  std::string shown;
  std::string cursor_seen;
  tmux_session term;

 private:
  std::string name_;
};

}  // namespace tov::testing
