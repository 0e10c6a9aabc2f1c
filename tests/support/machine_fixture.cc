// The machine test fixture.
#include "tests/support/machine_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/pc98/display_state.h"
#include "machine/pc98/character_halves.h"
#include "machine/present/row_text.h"
#include "shared/shared_values.h"

namespace tov::testing {

namespace {

// These values are globals, so whatever one test leaves in them would otherwise reach the next
// test run in the same process.
void reset_shared_values() {
  std::memset(base_dir, 0, sizeof base_dir);
  std::memset(search_name, 0, sizeof search_name);
  std::memset(dest_name, 0, sizeof dest_name);
  viewer_count = file_count = dest_count = 0;
  stop_check = delete_after_copy = graphic_mode = select_mode = 0;
}

// A path that begins with "/" is used as it stands; anything else is joined to dir, so the empty
// path gives dir + "/".
std::string absolute(const std::string& dir, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : dir + "/" + path;
}

// The variables that name the user's home directories.
constexpr const char* home_variables[3] = {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};

// Removes a directory tree, read-only files and directories too.
void remove_tree(const std::string& dir) {
  std::error_code ec;
  // An entry is visited before the iterator goes down into it, so a directory without read
  // permission is opened up in time to be listed.
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

void MachineTest::SetUp() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/tov-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  old_cwd_ = cwd;
  ASSERT_EQ(chdir(dir.c_str()), 0);
  home = dir + ".home";
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  // In the order of home_variables, since the loop pairs the two by index. Only home itself is
  // created; the two .local paths are just named in the environment.
  const std::string homes[3] = {home, home + "/.local/share", home + "/.local/state"};
  for (int i = 0; i < 3; ++i) {
    const char* old = std::getenv(home_variables[i]);
    old_home_[i] = old ? old : "";
    setenv(home_variables[i], homes[i].c_str(), 1);
  }
  reset_shared_values();
  machine::start_test_machine();
}

void MachineTest::TearDown() {
  // GoogleTest runs TearDown even after a failed assertion in SetUp, so old_cwd_ may still be
  // empty here. Leaving the directory comes before removing it.
  if (!old_cwd_.empty()) (void)chdir(old_cwd_.c_str());
  for (int i = 0; i < 3; ++i) setenv(home_variables[i], old_home_[i].c_str(), 1);
  // Read-only files and directories are made writable so that they go too.
  remove_tree(dir);
  if (!home.empty()) remove_tree(home);
}

void MachineTest::rebuild(const machine::machine_options& options) {
  machine::start_test_machine(options);
}

void MachineTest::keys(std::string_view host_bytes) { machine::feed_keys(host_bytes); }

std::string MachineTest::run(const std::function<void()>& f) {
  machine::capture_begin();
  f();
  // Text still in stdio's buffer has to be pushed out before the capture ends, or it would be
  // missing from the result.
  std::fflush(stdout);
  return machine::capture_end();
}

std::string MachineTest::row(int r) const {
  std::string text = machine::row_text(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string MachineTest::screen() const {
  std::string all;
  // The line break goes between rows only, and blank rows count as empty lines, so a row's place
  // in the result stays its screen row.
  for (int r = 0; r < machine::text_lines; ++r) {
    if (r) all += '\n';
    all += row(r);
  }
  return all;
}

// Cells lie row by row: with 80 columns, column 3 of row 2 is entry 2 * 80 + 3 = 163.
uint8_t MachineTest::attr(int column, int r) const {
  return machine::display().text_attrs[r * machine::text_columns + column];
}

uint16_t MachineTest::cell(int column, int r) const {
  return machine::display().text_chars[r * machine::text_columns + column];
}

int MachineTest::cursor_column() const { return machine::display().cursor_column; }
int MachineTest::cursor_row() const { return machine::display().cursor_row; }
bool MachineTest::cursor_visible() const { return machine::display().cursor_visible != 0; }

void MachineTest::write_file(const std::string& path, std::string_view bytes) const {
  std::ofstream out(absolute(dir, path), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as "", just as an empty one does; exists tells the two apart.
std::string MachineTest::read_file(const std::string& path) const {
  std::ifstream in(absolute(dir, path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool MachineTest::exists(const std::string& path) const {
  struct stat st;
  return ::lstat(absolute(dir, path).c_str(), &st) == 0;
}

void MachineTest::make_dir(const std::string& path) const {
  std::filesystem::create_directories(absolute(dir, path));
}

}  // namespace tov::testing
