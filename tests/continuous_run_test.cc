// A whole continuous run of the built program in stream mode, keys scripted
// on standard input, over a directory of pictures: copies and moves to
// destinations of two pages, a rename, a failed copy, the commands N, D, R,
// M, P and PE, and the end with E. Afterwards the files on disk are checked:
// every source that is gone has a whole copy.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;

class ContinuousRunTest : public testing::MachineTest {
 protected:
  // Distinct contents of a few blocks for each picture.
  static std::string picture(char letter) {
    return std::string(1500 + 700 * (letter - 'A'), letter) + "\r\n\x1a" + letter;
  }

  void SetUp() override {
    MachineTest::SetUp();
    make_dir("data");
    make_dir("pics");
    out = dir + "/out/";
    views = dir + "/views.txt";
    std::string viewer = dir + "/view.sh";
    write_file(viewer, "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo \" in $(pwd)\"; } >> '" +
                           views + "'\n");
    fs::permissions(viewer, fs::perms(0755));
    write_file("data/gload.dat", "PIC;" + viewer + ";-v;\r\n");
    write_file("data/TOV_CNF.dat", "0100");  // stop, remove after copy, graphic off, continuous
    write_file("data/CPDIR.P0", out + "a/\r\n" + out + "b/\r\n");
    write_file("blocker", "a file where a directory would have to be");
    write_file("data/CPDIR.P1", out + "c/\r\n" + dir + "/blocker/sub/\r\n");
    for (char letter = 'A'; letter <= 'J'; ++letter)
      write_file(std::string("pics/") + letter + ".PIC", picture(letter));
    fs::permissions(dir + "/pics/C.PIC", fs::perms(0444));
    make_dir("out/a");
    write_file("out/a/D.PIC", "an older D");
  }

  std::string out, views;
};

TEST_F(ContinuousRunTest, WholeRunLeavesEveryFileWhereTheKeysSaid) {
  const std::vector<std::string> script = {
      "6",                                // start-up settings screen: leave
      "z", "0\r",                         // A: moved to a/
      "z", "m\r", "2", "6", "1\r",        // B: removal off, copied to b/
      "z", "d\r", "z", "m\r", "2", "6",   // C: read-only, D fails; removal on
      "n\r",                              //    next
      "z", "0\r", "D2.PIC\r",             // D: a/D.PIC exists, moved as D2.PIC
      "z", "r\r", "z", "m\r", "3", "6",   // E: shown again, graphic mode on
      "p", "p1\r", "0\r",                 // F: page 1, moved to c/
      "p", "1\r", "z",                    // G: copy fails, kept
      "p", "pe\r", "1", out + "d/\r", "5", "2\r",  // H: page edited, moved to d/
      "x",                                // I: not p: next file
      "p", "e\r",                         // J: end
  };
  std::string typed;
  for (const std::string& keys : script) typed += keys;

  testing::program_result result =
      testing::run_program({TOV_BINARY, dir + "/data/"}, typed, dir + "/pics");
  SCOPED_TRACE(result.err);
  EXPECT_EQ(result.exit_code, 0);

  const std::string farewell = cp932("\t\t ごくろうさまでした。\n") + "\x1b[>5l";
  ASSERT_GE(result.out.size(), farewell.size());
  EXPECT_EQ(result.out.substr(result.out.size() - farewell.size()), farewell);
  EXPECT_NE(result.out.find(cp932("ファイルが削除できません\n")), std::string::npos);
  EXPECT_NE(result.out.find(cp932("同じ名前のファイルが有ります。[D.PIC]\n名前を変更して下さい。\n")),
            std::string::npos);
  EXPECT_NE(result.out.find(cp932("\nファイルが書き込めません！ [File 02]\nなにか押して下さい。\n")),
            std::string::npos);
  EXPECT_NE(result.out.find("[ A.PIC ] >>> [ " + out + "a/A.PIC ] \xA1\xA1\n"), std::string::npos);
  EXPECT_NE(result.out.find("  [  2 ] : [ " + out + "d/ ]\n"), std::string::npos);

  // The sources: moved ones are gone, the others stay as they were.
  for (char letter = 'A'; letter <= 'J'; ++letter) {
    std::string name = std::string("pics/") + letter + ".PIC";
    bool moved = letter == 'A' || letter == 'D' || letter == 'F' || letter == 'H';
    EXPECT_EQ(exists(name), !moved) << name;
    if (!moved) {
      EXPECT_EQ(read_file(name), picture(letter)) << name;
    }
  }
  EXPECT_EQ(fs::status(dir + "/pics/C.PIC").permissions(), fs::perms(0444));

  // The copies, whole; the older file of the same name untouched.
  EXPECT_EQ(read_file("out/a/A.PIC"), picture('A'));
  EXPECT_EQ(read_file("out/b/B.PIC"), picture('B'));
  EXPECT_EQ(read_file("out/a/D.PIC"), "an older D");
  EXPECT_EQ(read_file("out/a/D2.PIC"), picture('D'));
  EXPECT_EQ(read_file("out/c/F.PIC"), picture('F'));
  EXPECT_EQ(read_file("out/d/H.PIC"), picture('H'));
  EXPECT_FALSE(exists("out/b/C.PIC"));
  EXPECT_FALSE(exists("out/b/E.PIC"));
  EXPECT_EQ(read_file("blocker"), "a file where a directory would have to be");

  // Every file was viewed once, in catalogue order, in the picture directory.
  std::string expected_views;
  for (char letter = 'A'; letter <= 'J'; ++letter)
    expected_views += std::string("[-v][") + letter + ".PIC] in " + dir + "/pics\n";
  EXPECT_EQ(read_file(views), expected_views);

  // The page editor wrote page 1; the settings file holds the start-up choice.
  EXPECT_EQ(read_file("data/CPDIR.P1"), out + "c/\r\n" + dir + "/blocker/sub/\r\n" + out + "d/\r\n");
  EXPECT_EQ(read_file("data/TOV_CNF.dat"), "0100");
}

}  // namespace
}  // namespace tov
