// The journal on disk: where it lies (the state home, else the home's
// .local/state), its directories and its own mode, one line a step with the
// time, the action and absolute paths under the files' own names (an existing
// directory as the file system resolves it, no ".." in it), every
// byte of a name escaped so that a line stays one line and reads back
// exactly, and the faults that leave a line unwritten without stopping the
// next one.
#include "machine/dos/journal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "machine/system/fault_injection.h"
#include "tests/support/dos_search_fixture.h"
#include "tests/support/file_bytes.h"

namespace tov {
namespace {

using machine::journal_action;

// A journal's path field read back: "\\" is a backslash, "\xNN" the byte NN.
std::string unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The fields of a line, split at its tabs.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

// The lines of a file, each without its line end.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class JournalTest : public testing::DosFilesTest {
 protected:
  void SetUp() override {
    DosFilesTest::SetUp();
    machine::clear_faults();
    journal = home + "/.local/state/tov/journal";
  }
  void TearDown() override {
    machine::clear_faults();
    DosFilesTest::TearDown();
  }

  static unsigned mode_at(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  std::string journal;
};

TEST_F(JournalTest, NamesAreEscapedSoThatALineStaysOneLineAndReadsBack) {
  struct escape_case {
    std::string host;
    std::string written;
  };
  const escape_case cases[] = {
      {"/plain/IMG_0001.jpg", "/plain/IMG_0001.jpg"},
      {"/with space/and tab\there", "/with space/and tab\\x09here"},
      {"/line\nend\r", "/line\\x0aend\\x0d"},
      {"/back\\slash\\x41", "/back\\\\slash\\\\x41"},
      {"/写真/été 😀.jpg", "/写真/été 😀.jpg"},
      {"/esc\x1b[2J\x7f", "/esc\\x1b[2J\\x7f"},
      {"/c1\xc2\x85\xc2\x9b" "done", "/c1\\xc2\\x85\\xc2\\x9b" "done"},
      {"/nbsp\xc2\xa0", "/nbsp\xc2\xa0"},
      {"/latin1 \xe9t\xe9", "/latin1 \\xe9t\\xe9"},
      {"/cut \xe5\x86", "/cut \\xe5\\x86"},
      {"/overlong \xc0\xaf \xe0\x80\xaf", "/overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
      {"/surrogate \xed\xa0\x80", "/surrogate \\xed\\xa0\\x80"},
      {"/beyond \xf4\x90\x80\x80", "/beyond \\xf4\\x90\\x80\\x80"},
  };
  for (const escape_case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string written = machine::journal_escaped(c.host);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(unescaped(written), c.host);
    for (const char byte : written) EXPECT_TRUE(byte != '\n' && byte != '\t' && byte != '\r');
  }
}

TEST_F(JournalTest, EachStepIsOneLineWithTheTimeTheActionAndAbsoluteOwnNames) {
  make_dir("out");
  write_file("IMG_20240101_123456.jpg", "x");
  write_file("A.PIC", "x");
  search("*.*");  // the catalogue's search gives out the alias IMG_20~1.JPG
  struct line_case {
    journal_action action;
    const char* from;
    const char* to;
    std::string trash;
    std::vector<std::string> fields;  // after the time
  };
  const std::string trashed = home + "/.local/share/Trash/files/A.PIC";
  const line_case cases[] = {
      {journal_action::copy, "IMG_20~1.JPG", "out/IMG_20~1.JPG", "",
       {"copy", dir + "/IMG_20240101_123456.jpg", dir + "/out/IMG_20240101_123456.jpg"}},
      {journal_action::move, "A.PIC", "./out//A.PIC", "", {"move", dir + "/A.PIC", dir + "/out/A.PIC"}},
      {journal_action::move, "A.PIC", "out/../out/A.PIC", "", {"move", dir + "/A.PIC", dir + "/out/A.PIC"}},
      {journal_action::move, "A.PIC", "/abs/../x/A.PIC", "", {"move", dir + "/A.PIC", "/abs/../x/A.PIC"}},
      {journal_action::trash, "A.PIC", nullptr, trashed, {"trash", dir + "/A.PIC", trashed}},
      {journal_action::remove, "A.PIC", nullptr, "", {"delete", dir + "/A.PIC"}},
      {journal_action::undo_copy, "out/A.PIC", nullptr, "", {"undo-copy", dir + "/out/A.PIC"}},
      {journal_action::undo_move, "out/A.PIC", "A.PIC", "", {"undo-move", dir + "/out/A.PIC", dir + "/A.PIC"}},
      {journal_action::undo_trash, nullptr, "A.PIC", trashed, {"undo-trash", trashed, dir + "/A.PIC"}},
  };
  for (const line_case& c : cases) EXPECT_EQ(machine::write_journal_line(c.action, c.from, c.to, c.trash), 0);

  const std::vector<std::string> lines = lines_of(read_file(journal));
  ASSERT_EQ(lines.size(), std::size(cases));
  const std::regex time("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::vector<std::string> fields = fields_of(lines[i]);
    ASSERT_GE(fields.size(), 2u);
    EXPECT_TRUE(std::regex_match(fields[0], time)) << fields[0];
    fields.erase(fields.begin());
    EXPECT_EQ(fields, cases[i].fields);
  }
  EXPECT_EQ(read_file(journal).back(), '\n');
  // The journal and its directories are the user's alone.
  EXPECT_EQ(mode_at(home + "/.local/state"), 0700u);
  EXPECT_EQ(mode_at(home + "/.local/state/tov"), 0700u);
  EXPECT_EQ(mode_at(journal), 0600u);
}

TEST_F(JournalTest, StateHomeIsTheVariableWhenAbsoluteElseTheHomes) {
  struct place_case {
    const char* state_home;  // nullptr: unset
    std::string journal;
  };
  const place_case cases[] = {
      {nullptr, home + "/.local/state/tov/journal"},
      {"relative/state", home + "/.local/state/tov/journal"},
      {"", home + "/.local/state/tov/journal"},
      {"/placeholder", dir + "/state/tov/journal"},
  };
  for (const place_case& c : cases) {
    SCOPED_TRACE(c.journal);
    std::remove(journal.c_str());
    if (!c.state_home)
      unsetenv("XDG_STATE_HOME");
    else if (c.state_home[0] == '/')
      setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    else
      setenv("XDG_STATE_HOME", c.state_home, 1);
    EXPECT_EQ(machine::journal_path(), c.journal);
    EXPECT_EQ(machine::write_journal_line(journal_action::remove, "A.PIC", nullptr, ""), 0);
    EXPECT_EQ(lines_of(read_file(c.journal)).size(), 1u);
    std::remove(c.journal.c_str());
  }
  // Without a home or a state home there is no journal.
  unsetenv("XDG_STATE_HOME");
  unsetenv("HOME");
  EXPECT_EQ(machine::journal_path(), "");
  EXPECT_EQ(machine::write_journal_line(journal_action::remove, "A.PIC", nullptr, ""), 1);
}

TEST_F(JournalTest, LineThatCannotBeWrittenIsReportedAndTheNextIsTriedAgain) {
  struct fault_case {
    const char* name;
    const char* kind;
    int nth;
    int err;
    bool lost;  // the line is not in the file at all
    const char* removed;  // what is removed first, under the home
  };
  const fault_case cases[] = {
      {"its directory cannot be made", "journal.mkdir", 1, EACCES, true, "/.local/state"},
      {"it cannot be opened", "journal.open", 1, EACCES, true, "/.local/state/tov/journal"},
      {"its name cannot be flushed", "journal.fsync", 1, EIO, true, "/.local/state/tov/journal"},
      {"no room for the line", "journal.write", 1, ENOSPC, true, "/.local/state/tov/journal"},
      {"the line cannot be flushed", "journal.fsync", 2, EIO, false, "/.local/state/tov/journal"},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The journal is made anew for each case (its directories too for the
    // first): one removed while open is opened again at its place.
    std::filesystem::remove_all(home + c.removed);
    machine::clear_faults();
    machine::inject_fault(c.kind, c.nth, c.err);
    // A plain write fault is no fault of the journal's: it is not taken by it.
    machine::inject_fault("write", 1, EIO);
    EXPECT_EQ(machine::write_journal_line(journal_action::remove, "LOST.PIC", nullptr, ""), 1);
    EXPECT_EQ(machine::write_journal_line(journal_action::remove, "KEPT.PIC", nullptr, ""), 0);
    EXPECT_TRUE(machine::fault_fires("write"));  // still armed
    machine::clear_faults();
    const std::string text = read_file(journal);
    EXPECT_EQ(text.find("LOST.PIC") == std::string::npos, c.lost);
    EXPECT_NE(text.find("\tdelete\t" + dir + "/KEPT.PIC\n"), std::string::npos);
  }
}

TEST_F(JournalTest, JournalMovedAwayDuringTheRunIsStartedAgainAtItsPlace) {
  EXPECT_EQ(machine::write_journal_line(journal_action::remove, "FIRST.PIC", nullptr, ""), 0);
  ASSERT_EQ(std::rename(journal.c_str(), (journal + ".1").c_str()), 0);
  EXPECT_EQ(machine::write_journal_line(journal_action::remove, "SECOND.PIC", nullptr, ""), 0);
  EXPECT_NE(read_file(journal + ".1").find("FIRST.PIC"), std::string::npos);
  EXPECT_EQ(read_file(journal + ".1").find("SECOND.PIC"), std::string::npos);
  EXPECT_NE(read_file(journal).find("SECOND.PIC"), std::string::npos);
}

}  // namespace
}  // namespace tov
