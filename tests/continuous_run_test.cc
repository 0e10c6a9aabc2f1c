// A whole continuous run of the built program in stream mode, keys scripted
// on standard input, over a directory of pictures: copies and moves to
// destinations of two pages, a rename, a failed copy, the commands N, D, R,
// M, P and PE, and the end with E. Afterwards the files on disk are checked:
// every source that is gone has a whole copy. And a whole run over the
// names of today's cameras, phones and desktops: every picture offered under
// its 8.3 alias, the viewer given its real path, and every one moved under
// its own name with its bytes.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/cp932.h"
#include "tests/support/file_bytes.h"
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

// The prompts' typed lines as a transcript shows them: control bytes typed
// into a field are neither echoed nor taken, and at the rename prompt Esc
// then RETURN (an empty name) fails the copy with the designed message and
// key wait, keeps the file in move mode, and the run goes on to the next file.
TEST_F(ContinuousRunTest, ControlBytesAndAnEmptyNameAtThePrompts) {
  write_file("out/a/A.PIC", "an older A");
  const std::string typed = std::string("6") +
                            "z" "0\r" "\x1b\r" "k" +    // A: a/A.PIC exists; Esc RETURN gives up
                            "z" "\t\x02\x1f" "1\r" +   // B: moved to b/, the control bytes dropped
                            "z" "e\r";                  // C: end
  testing::program_result result = testing::run_program({TOV_BINARY, dir + "/data/"}, typed, dir + "/pics");
  SCOPED_TRACE(result.err);
  EXPECT_EQ(result.exit_code, 0);
  const std::string left = "\x1b[1D";
  const std::string rename_field = "[            ]" + [&] {
    std::string lefts;
    for (int i = 0; i < 13; ++i) lefts += left;
    return lefts;
  }();
  EXPECT_NE(result.out.find(cp932("同じ名前のファイルが有ります。[A.PIC]\n名前を変更して下さい。\n") +
                            "\x1b[>5l" + rename_field + "\x1b[>5h\n" + "[ A.PIC ] >>> [ " + out + "a/ ] " +
                            cp932("\nファイルが書き込めません！ [File 02]\nなにか押して下さい。\n")),
            std::string::npos);
  EXPECT_NE(result.out.find("[   ]" + left + left + left + left + "1\x1b[>5h\n[ B.PIC ] >>> [ " + out +
                            "b/B.PIC ] "),
            std::string::npos);
  EXPECT_EQ(result.out.find('\x02'), std::string::npos);
  EXPECT_EQ(result.out.find('\x1f'), std::string::npos);
  EXPECT_EQ(read_file("pics/A.PIC"), picture('A'));
  EXPECT_EQ(read_file("out/a/A.PIC"), "an older A");
  EXPECT_EQ(testing::names_in(dir + "/out/a"), "A.PIC D.PIC ");
  EXPECT_FALSE(exists("pics/B.PIC"));
  EXPECT_EQ(read_file("out/b/B.PIC"), picture('B'));
  EXPECT_EQ(read_file("pics/C.PIC"), picture('C'));
}

// The README's own data directory, made in a UTF-8 shell: the page written
// with printf ("~/sorted/写真/" expanded by the shell, and one "~/" left for
// TOV), the viewer table too. The page is read as UTF-8, its directories
// are made under their own names in the home directory, and the pictures
// are moved there.
TEST_F(ContinuousRunTest, APageWrittenInAUtf8ShellSortsIntoItsOwnNames) {
  const std::string home = dir + "/home";
  make_dir("home");
  write_file("data/CPDIR.P0", home + "/sorted/写真/\n~/sorted/動画/\n");
  const std::string typed = std::string("6") + "z" "0\r" + "z" "1\r" + "z" "e\r";
  testing::program_result result =
      testing::run_program({TOV_BINARY, dir + "/data/"}, typed, dir + "/pics", {"HOME=" + home});
  SCOPED_TRACE(result.err);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find(cp932("make dir [" + home + "/sorted/写真/]\nmake dir [~/sorted/動画/]\n")),
            std::string::npos);
  EXPECT_EQ(result.out.find("dir make error"), std::string::npos);
  EXPECT_EQ(testing::names_in(home + "/sorted"), "写真 動画 ");
  EXPECT_EQ(read_file("home/sorted/写真/A.PIC"), picture('A'));
  EXPECT_EQ(read_file("home/sorted/動画/B.PIC"), picture('B'));
  EXPECT_FALSE(exists("pics/A.PIC"));
  EXPECT_FALSE(exists("pics/B.PIC"));
  EXPECT_EQ(read_file("data/CPDIR.P0"), home + "/sorted/写真/\n~/sorted/動画/\n");
}

// A picture directory of names as users have them; the viewer records each
// argument it is given and whether it names a regular file.
class ContinuousRunRealNamesTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    make_dir("data");
    make_dir("pics");
    make_dir("out");
    make_dir("elsewhere");
    log = dir + "/views.bin";
    const std::string viewer = dir + "/view.sh";
    write_file(viewer, "#!/bin/sh\nif [ -f \"$1\" ]; then r=file; else r=missing; fi\nprintf '%s|%s\\0' \"$1\" \"$r\" >> '" +
                           log + "'\n");
    fs::permissions(viewer, fs::perms(0755));
    std::string table;
    for (const char* type : {"JPG", "JPE", "PNG", "WEB", "HEI"}) table += std::string(type) + ";" + viewer + ";;\r\n";
    write_file("data/gload.dat", table);
    write_file("data/TOV_CNF.dat", "1100");  // no wait, remove after copy, continuous
    write_file("data/CPDIR.P0", dir + "/out/\r\n");
  }

  // Distinct bytes for each name, over a few blocks.
  static std::string bytes_of(const std::string& name) {
    return "picture " + name + std::string(1000 + 37 * name.size(), static_cast<char>(name.size()));
  }

  std::string log;
};

TEST_F(ContinuousRunRealNamesTest, EveryPictureIsOfferedViewedAndMovedUnderItsOwnName) {
  const std::map<std::string, std::string> aliases = {
      // host name: the name shown
      {"IMG_20240101_123456.jpg", "IMG_20~1.JPG"},
      {"IMG_20240101_123457.jpg", "IMG_20~2.JPG"},
      {"PXL_20231231_235959123.jpg", "PXL_20~1.JPG"},
      {"Screenshot 2024-01-01 at 12.00.00.png", "SCREEN~1.PNG"},
      {"photo.webp", "PHOTO~1.WEB"},
      {"IMG_0042.HEIC", "IMG_00~1.HEI"},
      {"TWELVE.JPEG", "TWELVE~1.JPE"},
      {"holiday.2024.summer.jpg", "HOLIDA~1.JPG"},
      {"x y.jpg", "XY~1.JPG"},
      {"été.png", "_T_~1.PNG"},
      {"写真 2024.jpg", "写真20~1.JPG"},
      {"😀 party.jpg", "_PARTY~1.JPG"},
      {"lower.jpg", "lower.jpg"},
      {"UPPER.JPG", "UPPER.JPG"},
      {"ｶﾒﾗ.jpg", "ｶﾒﾗ.jpg"},
      {"表紙.jpg", "_紙~1.JPG"},
      {"-rf.jpg", "-rf.jpg"},
      {"--help.png", "--help.png"},
      {"- dash start.jpg", "-DASHS~1.JPG"},
      {"new\nline.jpg", "NEW_LI~1.JPG"},
      {"esc\x1b[31mred.jpg", "ESC__3~1.JPG"},
      {"link.jpg", "link.jpg"},
  };
  for (const auto& [name, shown] : aliases)
    if (name != "link.jpg") write_file("pics/" + name, bytes_of(name));
  write_file("elsewhere/target.jpg", bytes_of("target"));
  fs::create_symlink("../elsewhere/target.jpg", dir + "/pics/link.jpg");
  ASSERT_EQ(mkfifo((dir + "/pics/fifo.jpg").c_str(), 0644), 0);  // never offered
  write_file("pics/notes.txt", "no viewer");
  write_file("out/IMG_20240101_123457.jpg", "an older picture of that name");

  // One answer per picture, in the byte order of the host names; the one
  // whose name the destination holds is renamed.
  std::string typed = "6";
  std::string expected_views;
  for (const auto& [name, shown] : aliases) {
    typed += "0\r";
    if (name == "IMG_20240101_123457.jpg") typed += "RENAMED.JPG\r";
    expected_views += (name[0] == '-' ? "./" : "") + name + "|file" + std::string(1, '\0');
  }
  const testing::program_result r = testing::run_program({TOV_BINARY, dir + "/data/"}, typed, dir + "/pics");
  SCOPED_TRACE(r.err);
  EXPECT_EQ(r.exit_code, 0);
  const std::string farewell = cp932("\t\t ごくろうさまでした。\n") + "\x1b[>5l";
  ASSERT_GE(r.out.size(), farewell.size());
  EXPECT_EQ(r.out.substr(r.out.size() - farewell.size()), farewell);

  // Every picture offered under its name or alias, in order; the viewer
  // was given a path of a file that exists, "./" before a leading "-".
  std::size_t at = 0;
  for (const auto& [name, shown] : aliases) {
    const std::string field = cp932(shown);
    const std::string prompt_name = "   [" + std::string(13 - field.size(), ' ') + field + " ] ";
    const std::size_t found = r.out.find(prompt_name, at);
    EXPECT_NE(found, std::string::npos) << name;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(read_file(log), expected_views);
  EXPECT_NE(r.out.find(cp932("同じ名前のファイルが有ります。[IMG_20~2.JPG]\n")), std::string::npos);
  // No host name's control bytes reach the screen.
  EXPECT_EQ(r.out.find("esc\x1b"), std::string::npos);
  EXPECT_EQ(r.out.find("new\nline"), std::string::npos);

  // Every picture moved under its own name with its bytes; the link as the
  // bytes of the file it names, which stays where it is.
  for (const auto& [name, shown] : aliases) {
    if (name == "IMG_20240101_123457.jpg") continue;
    const std::string bytes = name == "link.jpg" ? bytes_of("target") : bytes_of(name);
    EXPECT_EQ(read_file("out/" + name), bytes) << name;
  }
  EXPECT_FALSE(fs::is_symlink(dir + "/out/link.jpg"));
  EXPECT_EQ(read_file("out/RENAMED.JPG"), bytes_of("IMG_20240101_123457.jpg"));
  EXPECT_EQ(read_file("out/IMG_20240101_123457.jpg"), "an older picture of that name");
  EXPECT_EQ(read_file("elsewhere/target.jpg"), bytes_of("target"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir + "/pics")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"fifo.jpg", "notes.txt"}));
  std::size_t in_out = 0;
  for (const auto& e : fs::directory_iterator(dir + "/out")) in_out += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(in_out, aliases.size() + 1);
}

}  // namespace
}  // namespace tov
