// Steps back through the file dialog, on files on disk: U after a move
// brings the file home with its bytes and times and removes the copy, after
// a copy removes the copy, after a D brings the file out of the Trash; each
// further U takes the step before, and the entry gets its state back. A
// step that cannot be taken back says so in one line and waits for a key,
// and the files stay as they are. D puts the file into the Trash, or where
// none takes it deletes it as designed. Every step goes to the journal; a
// journal that cannot be written is said once. The undo record keeps the
// latest 1200 steps. Transcripts are compared byte for byte.
#include "handling/steps_back.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "handling/file_dialog.h"
#include "handling/undo_record.h"
#include "machine/system/fault_injection.h"
#include "platform/dos_files.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/file_bytes.h"
#include "tests/support/journal_steps.h"
#include "tests/support/machine_fixture.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::names_in;

// A file's modification and access time, in nanoseconds.
struct file_times {
  int64_t modified;
  int64_t accessed;
  bool operator==(const file_times&) const = default;
};

file_times times_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {-1, -1};
  return {st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_atim.tv_sec * 1000000000LL + st.st_atim.tv_nsec};
}

// Sets a file's times (nanoseconds).
void set_times(const std::string& path, file_times t) {
  const timespec ts[2] = {{static_cast<time_t>(t.accessed / 1000000000), static_cast<long>(t.accessed % 1000000000)},
                          {static_cast<time_t>(t.modified / 1000000000), static_cast<long>(t.modified % 1000000000)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

// Times of a photograph taken long ago (2009-02-13, odd nanoseconds).
constexpr file_times old_times = {1234567890123456789LL, 1234567999987654321LL};

class StepsBackTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    machine::clear_faults();
    start_steps_back();
    std::snprintf(table[0].D, sizeof table[0].D, "true");
    std::snprintf(table[0].type, sizeof table[0].type, "PIC");
    viewer_count = 1;
    for (int k = 0; k < 3; ++k) {
      const std::string name = std::string(1, static_cast<char>('A' + k)) + ".PIC";
      write_file(name, bytes_of(k));
      set_times(dir + "/" + name, old_times);
      std::snprintf(catalogue[k].name, sizeof catalogue[k].name, "%s", name.c_str());
      catalogue[k].state = 0;
    }
    file_count = 3;
    dest_count = 2;
    for (int k = 0; k < 2; ++k) {
      std::snprintf(page[k], sizeof page[k], "d%d/", k);
      make_dir("d" + std::to_string(k));
    }
    stop_check = 1;
    trash = home + "/.local/share/Trash";
    journal = home + "/.local/state/tov/journal";
  }
  void TearDown() override {
    machine::clear_faults();
    MachineTest::TearDown();
  }

  static std::string bytes_of(int k) { return std::string(1500 + 700 * k, static_cast<char>('a' + k)); }

  // Runs the dialog of entry index after the keys; what it printed.
  std::string dialog(int16_t index, const std::string& typed) {
    keys(typed);
    return run([&] { file_dialog(table, catalogue, page, index, catalogue[index].state); });
  }

  // The journal's lines, each reduced to its action and paths (the time cut off).
  std::vector<std::string> journal_steps() const { return testing::journal_steps(journal, trash, dir); }

  // The lines a failed U prints after its typed line, before the prompt
  // comes again.
  std::string refusal(const std::string& message) const {
    return "u\x1b[>5h\n" + cp932(message) + "\n" + press_key + "\x1b[>1h";
  }

  gload_entry table[viewer_table_records] = {};
  file_entry catalogue[3] = {};
  dest_line page[dest_page_lines] = {};
  std::string trash, journal;
  const std::string press_key = cp932("なにか押して下さい。\n");
};

TEST_F(StepsBackTest, UndoOfAMoveBringsTheFileHomeWithItsBytesAndTimes) {
  delete_after_copy = 1;
  dialog(0, "1\r");
  EXPECT_FALSE(exists("A.PIC"));
  // A move keeps the times (looked at before the bytes: reading a file
  // sets its access time).
  EXPECT_EQ(times_of(dir + "/d1/A.PIC"), old_times);
  EXPECT_EQ(catalogue[0].state, state_removed);

  const std::string printed = dialog(1, "u\r");
  // Nothing is said: the dialog ends at once, for the caller to go back.
  EXPECT_EQ(printed.substr(printed.size() - 7), "u\x1b[>5h\n");
  EXPECT_EQ(step_taken_back(), 0);
  EXPECT_EQ(step_taken_back(), -1);
  EXPECT_EQ(times_of(dir + "/A.PIC"), old_times);
  EXPECT_EQ(read_file("A.PIC"), bytes_of(0));
  EXPECT_EQ(names_in(dir + "/d1"), "");
  EXPECT_EQ(catalogue[0].state, state_shown);
  EXPECT_EQ(catalogue[1].state, state_shown);  // B was shown, nothing else
  EXPECT_EQ(names_in(dir), "A.PIC B.PIC C.PIC d0 d1 ");  // no temporary file left
  EXPECT_EQ(journal_steps(), (std::vector<std::string>{"move\t~/A.PIC\t~/d1/A.PIC", "undo-move\t~/d1/A.PIC\t~/A.PIC"}));
}

TEST_F(StepsBackTest, EachFurtherUndoTakesTheStepBeforeUntilNoneIsLeft) {
  delete_after_copy = 1;
  dialog(0, "0\r");  // A moved
  delete_after_copy = 0;
  dialog(1, "1\r");  // B copied
  dialog(2, "d\r");  // C into the Trash
  EXPECT_EQ(read_file(trash + "/files/C.PIC"), bytes_of(2));
  EXPECT_EQ(catalogue[2].state, state_removed);

  // B's prompt takes the run's steps back, the latest first.
  const int16_t expected[] = {2, 1, 0};
  for (const int16_t index : expected) {
    SCOPED_TRACE(index);
    dialog(1, "u\r");
    EXPECT_EQ(step_taken_back(), index);
  }
  EXPECT_EQ(read_file("A.PIC"), bytes_of(0));
  EXPECT_EQ(read_file("B.PIC"), bytes_of(1));
  EXPECT_EQ(read_file("C.PIC"), bytes_of(2));
  EXPECT_EQ(names_in(dir + "/d0") + names_in(dir + "/d1"), "");
  EXPECT_EQ(names_in(trash + "/files") + names_in(trash + "/info"), "");
  for (const file_entry& entry : catalogue) EXPECT_EQ(entry.state, state_shown) << entry.name;

  // Nothing is left: said, a key waited for, and the prompt comes again.
  const std::string printed = dialog(1, "u\rzn\r");
  EXPECT_NE(printed.find(refusal("取り消せる操作がありません。")), std::string::npos);
  EXPECT_EQ(step_taken_back(), -1);
  EXPECT_EQ(journal_steps(), (std::vector<std::string>{
                                 "move\t~/A.PIC\t~/d0/A.PIC",
                                 "copy\t~/B.PIC\t~/d1/B.PIC",
                                 "trash\t~/C.PIC\tT/files/C.PIC",
                                 "undo-trash\tT/files/C.PIC\t~/C.PIC",
                                 "undo-copy\t~/d1/B.PIC",
                                 "undo-move\t~/d0/A.PIC\t~/A.PIC",
                             }));
}

TEST_F(StepsBackTest, StepThatCannotBeTakenBackSaysWhyAndLeavesTheFilesAsTheyAre) {
  struct refusal_case {
    const char* name;
    int16_t delete_after;  // the setting for the step
    const char* step;      // the keys of the step, at A's prompt
    void (*meanwhile)(const std::string& dir, const std::string& trash);
    const char* message;
    const char* home;  // what A.PIC holds at home afterwards: "" none, "photo" its own bytes, else that text
    const char* away;  // where the file stays, under the test directory or T (the Trash)
  };
  const refusal_case cases[] = {
      {"a file of its name at home, after a move", 1, "0\r",
       [](const std::string& dir, const std::string&) { testing::write_file(dir + "/A.PIC", "someone else's"); },
       "同じ名前のファイルが有るので戻せません。[A.PIC]", "someone else's", "d0/A.PIC"},
      {"a file of its name in another case, after a move", 1, "0\r",
       [](const std::string& dir, const std::string&) { testing::write_file(dir + "/a.pic", "someone else's"); },
       "同じ名前のファイルが有るので戻せません。[A.PIC]", "", "d0/A.PIC"},
      {"the moved file changed in its destination", 1, "0\r",
       [](const std::string& dir, const std::string&) { testing::write_file(dir + "/d0/A.PIC", "edited"); },
       "転送先のファイルが変わったので戻せません。[A.PIC]", "", "d0/A.PIC"},
      {"the moved file replaced in its destination", 1, "0\r",
       [](const std::string& dir, const std::string&) {
         const std::string bytes = testing::read_file(dir + "/d0/A.PIC");
         fs::remove(dir + "/d0/A.PIC");
         testing::write_file(dir + "/d0/A.PIC", bytes);
       },
       "転送先のファイルが変わったので戻せません。[A.PIC]", "", "d0/A.PIC"},
      {"the copy removed by hand", 0, "0\r",
       [](const std::string& dir, const std::string&) { fs::remove(dir + "/d0/A.PIC"); },
       "転送先のファイルが変わったので戻せません。[A.PIC]", "photo", ""},
      {"a file of its name at home, after a D", 1, "d\r",
       [](const std::string& dir, const std::string&) { testing::write_file(dir + "/A.PIC", "someone else's"); },
       "同じ名前のファイルが有るので戻せません。[A.PIC]", "someone else's", "T/files/A.PIC"},
      {"the Trash emptied", 1, "d\r",
       [](const std::string&, const std::string& trash) { fs::remove(trash + "/files/A.PIC"); },
       "ゴミ箱のファイルが変わったので戻せません。[A.PIC]", "", ""},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.name);
    start_steps_back();
    for (const char* path : {"A.PIC", "a.pic", "d0/A.PIC"}) fs::remove(dir + "/" + path);
    fs::remove_all(trash);
    write_file("A.PIC", bytes_of(0));
    catalogue[0].state = 0;
    delete_after_copy = c.delete_after;
    dialog(0, c.step);
    const int16_t state = catalogue[0].state;
    c.meanwhile(dir, trash);
    const std::string away_before =
        c.away[0] == 'T' ? read_file(trash + std::string(c.away + 1)) : c.away[0] ? read_file(c.away) : "";

    const std::string printed = dialog(1, "u\rzn\r");
    EXPECT_NE(printed.find(refusal(c.message)), std::string::npos) << testing::utf8(printed);
    EXPECT_EQ(step_taken_back(), -1);
    EXPECT_EQ(catalogue[0].state, state);
    const std::string home_now = exists("A.PIC") ? read_file("A.PIC") : "";
    EXPECT_EQ(home_now, std::string(c.home) == "photo" ? bytes_of(0) : c.home);
    if (c.away[0] == 'T') {
      EXPECT_EQ(read_file(trash + std::string(c.away + 1)), away_before);
      EXPECT_EQ(names_in(trash + "/info"), "A.PIC.trashinfo ");
    } else if (c.away[0]) {
      EXPECT_EQ(read_file(c.away), away_before);
    }
    EXPECT_EQ(names_in(dir).find(".tov-"), std::string::npos);  // no temporary file left
  }
}

TEST_F(StepsBackTest, StepKeptAfterARefusalIsTakenBackOnceTheWayIsClear) {
  delete_after_copy = 1;
  dialog(0, "0\r");
  write_file("A.PIC", "in the way");
  dialog(1, "u\rzn\r");
  EXPECT_EQ(step_taken_back(), -1);
  fs::remove(dir + "/A.PIC");
  dialog(1, "u\r");
  EXPECT_EQ(step_taken_back(), 0);
  EXPECT_EQ(read_file("A.PIC"), bytes_of(0));
  EXPECT_FALSE(exists("d0/A.PIC"));
}

TEST_F(StepsBackTest, MoveThatCannotBeTakenBackWholeLeavesNothingHalfMade) {
  struct fault_case {
    const char* name;
    const char* kind;
    int nth;
    int err;
  };
  const fault_case cases[] = {
      {"no room for the file at home", "write", 1, ENOSPC},
      {"the copy cannot be read", "read", 1, EIO},
      {"the file at home cannot be flushed", "fsync", 1, EIO},
      {"its times cannot be set", "times", 1, EPERM},
      {"the copy in the destination cannot be removed", "unlink", 1, EACCES},
  };
  delete_after_copy = 1;
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    start_steps_back();
    fs::remove(dir + "/d0/A.PIC");
    write_file("A.PIC", bytes_of(0));
    catalogue[0].state = 0;
    dialog(0, "0\r");
    ASSERT_FALSE(exists("A.PIC"));
    machine::inject_fault(c.kind, c.nth, c.err);
    const std::string printed = dialog(1, "u\rzn\r");
    machine::clear_faults();
    EXPECT_NE(printed.find(refusal("ファイルが戻せません。[A.PIC]")), std::string::npos) << testing::utf8(printed);
    EXPECT_FALSE(exists("A.PIC"));
    EXPECT_EQ(read_file("d0/A.PIC"), bytes_of(0));
    EXPECT_EQ(names_in(dir), "B.PIC C.PIC d0 d1 ");
    EXPECT_EQ(catalogue[0].state, state_removed);
  }
}

TEST_F(StepsBackTest, DeleteWhereNoTrashTakesItDeletesAsDesignedAndCannotBeTakenBack) {
  delete_after_copy = 0;
  dialog(0, "1\r");  // A copied: the step before
  machine::inject_fault("trash.mkdir", 1, EACCES);
  const std::string deleted = dialog(1, "d\r");
  machine::clear_faults();
  EXPECT_EQ(deleted.find(cp932("ファイルが削除できません")), std::string::npos);
  EXPECT_FALSE(exists("B.PIC"));
  EXPECT_FALSE(exists(trash + "/files"));
  EXPECT_EQ(catalogue[1].state, state_removed);

  // Said once; then the next U goes on to the step before.
  const std::string printed = dialog(2, "u\rzu\r");
  EXPECT_NE(printed.find(refusal("ゴミ箱に入れずに削除したので戻せません。[B.PIC]")), std::string::npos);
  EXPECT_EQ(step_taken_back(), 0);
  EXPECT_FALSE(exists("d1/A.PIC"));
  EXPECT_EQ(journal_steps(), (std::vector<std::string>{"copy\t~/A.PIC\t~/d1/A.PIC", "delete\t~/B.PIC",
                                                       "undo-copy\t~/d1/A.PIC"}));
}

TEST_F(StepsBackTest, JournalThatCannotBeWrittenIsSaidOnceAndTheSortingGoesOn) {
  for (int nth = 1; nth <= 4; ++nth) machine::inject_fault("journal.open", nth, EACCES);
  delete_after_copy = 1;
  const std::string first = dialog(0, "0\rz");
  EXPECT_NE(first.find("\xA1\xA1\n" + cp932("ジャーナルに書き込めません！記録せずに続けます。\n") + press_key),
            std::string::npos);
  delete_after_copy = 0;
  std::string second = dialog(1, "1\r");
  second += dialog(2, "d\r");
  const std::string third = dialog(1, "u\r");
  EXPECT_EQ(second.find(cp932("ジャーナル")), std::string::npos);
  EXPECT_EQ(third.find(cp932("ジャーナル")), std::string::npos);
  EXPECT_EQ(step_taken_back(), 2);
  EXPECT_TRUE(exists("d0/A.PIC"));
  EXPECT_FALSE(exists("A.PIC"));
  EXPECT_TRUE(exists("d1/B.PIC"));
  EXPECT_TRUE(exists("B.PIC"));
  EXPECT_TRUE(exists("C.PIC"));
  EXPECT_FALSE(exists(journal));
}

TEST_F(StepsBackTest, RecordKeepsTheLatest1200StepsAndForgetsTheOldest) {
  make_dir("many");
  for (int k = 0; k <= undo_steps; ++k) {
    const std::string target = "many/" + std::to_string(k);
    write_file(target, "copy");
    undo_step step = {};
    step.kind = step_kind::copy;
    step.index = 0;
    step.state_before = state_shown;
    step.ticket = -1;
    step.made_known = file_identity_of(target.c_str(), &step.made);
    std::snprintf(step.source, sizeof step.source, "A.PIC");
    std::snprintf(step.target, sizeof step.target, "%s", target.c_str());
    push_step(step);
  }
  for (int k = undo_steps; k >= 1; --k) ASSERT_EQ(undo_last_step(catalogue), 0) << k;
  EXPECT_EQ(names_in(dir + "/many"), "0 ");  // the oldest step was forgotten
  keys("z");
  const std::string printed = run([&] { EXPECT_EQ(undo_last_step(catalogue), -1); });
  EXPECT_EQ(printed, cp932("取り消せる操作がありません。\n") + press_key);
}

}  // namespace
}  // namespace tov
