// Test fixture: the system's logic against a machine built in memory, in a
// temporary directory of its own. Keys are scripted as the bytes a terminal
// sends; what the logic prints is captured; the screen model can be read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tests/support/test_machine.h"

namespace tov::testing {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Rebuilds the machine with other options (e.g. 8 colours).
  void rebuild(const machine::machine_options& options);

  // Appends bytes as a terminal would send them (UTF-8 text, escape
  // sequences, CR for RETURN).
  void keys(std::string_view host_bytes);

  // Runs f and returns the bytes it printed (CP932, escape sequences as is).
  std::string run(const std::function<void()>& f);

  // One screen row as UTF-8 with trailing blanks removed; the whole screen
  // as 25 such rows joined by "\n".
  std::string row(int r) const;
  std::string screen() const;

  // The cell's attribute byte and character word.
  uint8_t attr(int column, int row) const;
  uint16_t cell(int column, int row) const;
  int cursor_column() const;
  int cursor_row() const;
  bool cursor_visible() const;

  // Files in the temporary directory (relative paths) or anywhere (absolute).
  void write_file(const std::string& path, std::string_view bytes) const;
  std::string read_file(const std::string& path) const;
  bool exists(const std::string& path) const;
  void make_dir(const std::string& path) const;

  std::string dir;   // absolute path of the temporary directory, without final "/"
  // The test's own home beside it (dir + ".home"): HOME, with
  // XDG_DATA_HOME = home/.local/share and XDG_STATE_HOME = home/.local/state,
  // for the logic and every program it starts; the Trash and the journal
  // of a test lie there.
  std::string home;

 private:
  std::string old_cwd_;
  std::string old_home_[3];
};

}  // namespace tov::testing
