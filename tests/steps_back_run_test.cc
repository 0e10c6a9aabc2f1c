// Whole runs of the built tov in stream mode, keys scripted on standard
// input, that take steps back: in the continuous run U goes back to the
// file of the step it takes back, which is shown and asked for again, and
// the files after it follow again; U at the prompt that P reaches in view
// mode takes back a step made before graphic mode was turned on; a journal
// that cannot be written is said once and the run goes on. Afterwards the
// files on disk, the Trash, the journal and the order of the views and
// prompts are checked.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cp932.h"
#include "tests/support/file_bytes.h"
#include "tests/support/journal_steps.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::names_in;

class StepsBackRunTest : public testing::MachineTest {
 protected:
  static std::string picture(char letter) { return std::string(1500 + 700 * (letter - 'A'), letter); }

  void SetUp() override {
    MachineTest::SetUp();
    make_dir("data");
    make_dir("pics");
    views = dir + "/views.txt";
    const std::string viewer = dir + "/view.sh";
    write_file(viewer, "#!/bin/sh\necho \"$1\" >> '" + views + "'\n");
    fs::permissions(viewer, fs::perms(0755));
    write_file("data/gload.dat", "PIC;" + viewer + "\r\n");
    write_file("data/CPDIR.P0", dir + "/out/a/\r\n" + dir + "/out/b/\r\n");
    for (char letter = 'A'; letter <= 'C'; ++letter)
      write_file(std::string("pics/") + letter + ".PIC", picture(letter));
    trash = home + "/.local/share/Trash";
    journal = home + "/.local/state/tov/journal";
  }

  // Runs tov on data/ in pics/ with the settings and the keys.
  testing::program_result run_tov(const std::string& settings, const std::vector<std::string>& script,
                                  const std::vector<std::string>& env = {}) {
    write_file("data/TOV_CNF.dat", settings);
    std::string typed;
    for (const std::string& keys : script) typed += keys;
    return testing::run_program({TOV_BINARY, dir + "/data/"}, typed, dir + "/pics", env);
  }

  // The names of the destination prompts in the order they were shown.
  static std::string prompted(const std::string& printed) {
    const std::string prompt = cp932("転送先のディレクトリー番号を入力して下さい。");
    std::string names;
    for (std::size_t at = printed.find(prompt); at != std::string::npos; at = printed.find(prompt, at + 1)) {
      const std::size_t close = printed.rfind(" ] ", at);
      const std::size_t open = printed.rfind('[', close);
      std::string name = printed.substr(open + 1, close - open - 1);
      name.erase(0, name.find_first_not_of(' '));
      names += name + " ";
    }
    return names;
  }

  // The journal's lines without their times, the test's directories as ~
  // and the Trash as T.
  std::vector<std::string> journal_steps() const { return testing::journal_steps(journal, trash, dir); }

  std::string views, trash, journal;
};

TEST_F(StepsBackRunTest, ContinuousRunGoesBackToTheFileOfTheStepTakenBack) {
  // 2009-02-13, the time a move keeps.
  const timespec old_times[2] = {{1234567999, 0}, {1234567890, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/pics/B.PIC").c_str(), old_times, 0), 0);
  const testing::program_result result = run_tov("0100", {  // stop, remove, graphic off, continuous
      "6",
      "z", "0\r",  // A: moved to a/
      "z", "u\r",  // B: U takes A's move back: A again
      "z", "1\r",  // A: moved to b/
      "z", "n\r",  // B: next
      "z", "u\r",  // C: U takes A's second move back: A again, then B and C
      "z", "d\r",  // A: into the Trash
      "z", "0\r",  // B: moved to a/
      "z", "d\r",  // C: into the Trash; the run ends
  });
  SCOPED_TRACE(result.err);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(testing::read_file(views), "A.PIC\nB.PIC\nA.PIC\nB.PIC\nC.PIC\nA.PIC\nB.PIC\nC.PIC\n");
  EXPECT_EQ(prompted(result.out), "A.PIC B.PIC A.PIC B.PIC C.PIC A.PIC B.PIC C.PIC ");
  EXPECT_EQ(result.out.find(cp932("戻せません")), std::string::npos);

  EXPECT_EQ(names_in(dir + "/pics"), "");
  EXPECT_EQ(names_in(dir + "/out/a"), "B.PIC ");
  EXPECT_EQ(names_in(dir + "/out/b"), "");
  EXPECT_EQ(read_file("out/a/B.PIC"), picture('B'));
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/out/a/B.PIC").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(names_in(trash + "/files"), "A.PIC C.PIC ");
  EXPECT_EQ(read_file(trash + "/files/A.PIC"), picture('A'));
  EXPECT_EQ(names_in(trash + "/info"), "A.PIC.trashinfo C.PIC.trashinfo ");
  EXPECT_EQ(journal_steps(), (std::vector<std::string>{
                                 "move\t~/pics/A.PIC\t~/out/a/A.PIC",
                                 "undo-move\t~/out/a/A.PIC\t~/pics/A.PIC",
                                 "move\t~/pics/A.PIC\t~/out/b/A.PIC",
                                 "undo-move\t~/out/b/A.PIC\t~/pics/A.PIC",
                                 "trash\t~/pics/A.PIC\tT/files/A.PIC",
                                 "move\t~/pics/B.PIC\t~/out/a/B.PIC",
                                 "trash\t~/pics/C.PIC\tT/files/C.PIC",
                             }));
}

TEST_F(StepsBackRunTest, UndoAtThePromptOfViewModeTakesBackAStepFromBefore) {
  const testing::program_result result = run_tov("0000", {  // stop, keep, graphic off, continuous
      "6",
      "z", "0\r",             // A: copied to a/
      "z", "m\r", "3", "6",   // B: graphic mode on: the dialog ends
      "p", "u\r",             // C: P reaches the prompt; U takes A's copy back
      "x", "x", "x",          // A, B, C viewed again, none of them asked for
  });
  SCOPED_TRACE(result.err);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(testing::read_file(views), "A.PIC\nB.PIC\nC.PIC\nA.PIC\nB.PIC\nC.PIC\n");
  EXPECT_EQ(prompted(result.out), "A.PIC B.PIC C.PIC ");
  EXPECT_EQ(names_in(dir + "/out/a"), "");
  EXPECT_EQ(names_in(dir + "/pics"), "A.PIC B.PIC C.PIC ");
  EXPECT_EQ(journal_steps(),
            (std::vector<std::string>{"copy\t~/pics/A.PIC\t~/out/a/A.PIC", "undo-copy\t~/out/a/A.PIC"}));
}

TEST_F(StepsBackRunTest, JournalThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  write_file("blocker", "a file where the state home's directory would be");
  const testing::program_result result = run_tov("0100", {
      "6",
      "z", "0\r", "z",  // A: moved; the journal is said, a key waited for
      "z", "1\r",       // B: moved, nothing said
      "z", "u\r",       // C: U takes B's move back, nothing said
      "z", "n\r", "z", "n\r",
  }, {"XDG_STATE_HOME=" + dir + "/blocker/state"});
  SCOPED_TRACE(result.err);
  EXPECT_EQ(result.exit_code, 0);
  const std::string said = cp932("ジャーナルに書き込めません！記録せずに続けます。\nなにか押して下さい。\n");
  const std::size_t at = result.out.find(said);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(result.out.find(said, at + 1), std::string::npos);
  EXPECT_EQ(result.out.substr(at - 3, 3), "\xA1\xA1\n");  // right after A's copy
  EXPECT_EQ(names_in(dir + "/out/a"), "A.PIC ");
  EXPECT_EQ(names_in(dir + "/out/b"), "");
  EXPECT_EQ(names_in(dir + "/pics"), "B.PIC C.PIC ");
  EXPECT_EQ(read_file("blocker"), "a file where the state home's directory would be");
}

}  // namespace
}  // namespace tov
