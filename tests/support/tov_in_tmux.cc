// The built tov in a tmux pane: test directories, waits and end-of-run checks.
#include "tests/support/tov_in_tmux.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"

namespace tov::testing {

namespace fs = std::filesystem;

const std::string key_wait = "なにか押して下さい。";
const std::string dest_prompt = "転送先のディレクトリー番号を入力して下さい。";
const std::string farewell = "                 ごくろうさまでした。";  // two tabs, one blank

std::vector<std::string> rows_of(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  std::string line;
  // A blank row inside the pane stays as an empty string, so an index into the result is the
  // pane's row number; an empty screen gives no rows at all.
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

std::string first_row(const std::string& screen) {
  std::vector<std::string> rows = rows_of(screen);
  return rows.empty() ? std::string() : rows[0];
}

bool has(const std::string& screen, const std::string& needle) {
  return screen.find(needle) != std::string::npos;
}

// U+2580 is E2 96 80 in UTF-8 and U+259F is E2 96 9F, so one search for the two bytes they share
// finds whichever is drawn.
bool has_blocks(const std::string& screen) { return has(screen, "\xe2\x96"); }

bool key_wait_alone(const std::string& screen) {
  std::vector<std::string> rows = rows_of(screen);
  if (rows.empty() || rows[0] != key_wait) return false;
  for (size_t r = 1; r < rows.size(); ++r)
    if (!rows[r].empty()) return false;
  return true;
}

void TovInTmux::SetUp() {
  // The skip returns from here with dir still empty, which TearDown, run all the same, relies on.
  if (!tmux_session::available()) GTEST_SKIP() << "tmux is not installed";
  // mkdtemp needs the six X at the end and overwrites them in place, hence the writable string.
  std::string tmpl = "/tmp/tov-" + name_ + "-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir = tmpl;
  fs::create_directories(dir + "/data");
  fs::create_directories(dir + "/pics");
  write(dir + "/data/TOV_CNF.dat", "0000");  // stop, keep, graphic off, continuous
}

void TovInTmux::TearDown() {
  // The session goes first, since its shell works in pics/ and may still be writing into the
  // directory.
  term.stop();
  if (!dir.empty()) fs::remove_all(dir);
}

void TovInTmux::write(const std::string& path, const std::string& bytes) {
  write_file(path, bytes);
}

std::string TovInTmux::read(const std::string& name) const { return read_file(dir + "/" + name); }

bool TovInTmux::exists(const std::string& name) const { return fs::exists(dir + "/" + name); }

void TovInTmux::write_destinations(const std::string& letters) {
  std::string page;
  for (char letter : letters) page += dir + "/out/" + letter + "/\r\n";
  write(dir + "/data/CPDIR.P0", page);
}

std::string TovInTmux::write_recording_viewer() {
  const std::string viewer = dir + "/view.sh";
  // The shell expands "$@" when the viewer runs, and >> keeps the earlier views.
  write(viewer, "#!/bin/sh\necho \"$@\" >> '" + dir + "/views.txt'\n");
  fs::permissions(viewer, fs::perms(0755));
  write(dir + "/data/gload.dat", "PIC;" + viewer + "\r\n");
  return viewer;
}

std::string TovInTmux::views() const { return read("views.txt"); }

void TovInTmux::start_recorded_run() {
  // The run's Trash and journal lie in the test directory.
  ASSERT_TRUE(term.start(dir + "/pics", 80, 25,
                         "TOV_PICTURES=none HOME=" + dir + "/home XDG_DATA_HOME=" + dir +
                             "/home/.local/share XDG_STATE_HOME=" + dir + "/home/.local/state"))
      << term.screen();
  // The pane's shell starts in pics/, so ../ is the test directory. The echo must follow tov
  // directly, or $? would be another command's code; the read holds the line open while the echo
  // of typed text is checked.
  term.type_line("stty -a > ../stty-before.txt; " + tov_binary() + " " + dir +
                 "/data/; echo \"exit=$?\"; stty -a > ../stty-after.txt; read -r typed; "
                 "echo \"typed=$typed\"");
}

void TovInTmux::expect_farewell_and_terminal_given_back() {
  // The typed command line holds "exit=$?", so only the printed code can match.
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "exit=0"); })) << shown;
  {
    std::vector<std::string> rows = rows_of(shown);
    ASSERT_GE(rows.size(), 2u) << shown;
    EXPECT_EQ(rows[0], farewell);
    EXPECT_EQ(rows[1], "exit=0");
  }
  // Column 0 of row 2 is just below the farewell and the exit line.
  EXPECT_TRUE(wait_cursor("shown 0 2")) << cursor_seen;  // the shell's, shown again

  // The terminal is cooked again: what is typed is echoed before RETURN,
  // and its settings are those found before the run.
  ASSERT_TRUE(wait([&](const std::string&) { return exists("stty-after.txt"); })) << shown;
  term.send_text("echoed");
  ASSERT_TRUE(wait([](const std::string& s) {
    std::vector<std::string> rows = rows_of(s);
    // Row 2 is the third row, which is why more than two rows are needed.
    return rows.size() > 2 && rows[2] == "echoed";
  })) << shown;
  term.send_keys("Enter");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "typed=echoed"); })) << shown;
  // Two empty files would compare equal. Both are complete by now, because "typed=" is printed
  // only after the second stty has ended.
  EXPECT_FALSE(read("stty-before.txt").empty());
  EXPECT_EQ(read("stty-after.txt"), read("stty-before.txt"));
}

bool TovInTmux::wait(const std::function<bool(const std::string&)>& test) {
  bool ok = term.wait_until(test, false, tov_wait_seconds);
  // Taken on a timeout too, so that a failure message can print the screen.
  shown = term.screen();
  return ok;
}

bool TovInTmux::wait_cursor(const std::string& expected) {
  return term.wait_cursor(expected, cursor_seen, tov_wait_seconds);
}

void TovInTmux::answer(const std::string& text) {
  term.send_text(text);
  term.send_keys("Enter");
}

}  // namespace tov::testing
