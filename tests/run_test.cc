// The run from start-up to its end: usage, the data directory, start-up steps, exit codes, last screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run.h"
#include "tests/support/cp932.h"
#include "tests/support/exit_capture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace tov {
namespace {

using testing::cp932;
using testing::program_result;

const std::string usage_text = cp932(
    "\t\t TOV.exe Ver. 3.00 \n\n"
    "\t\t 立ち上げかた\n\n"
    "\t\t TOV.exe [DIR]\n\n"
    "\t\t DIR : GLOAD.dat CPDIR.p?のあるディレクトリを指定して下さい。\n");

// The help: in English, its first lines the usage.
const std::string help_start = "Usage: tov DIR\n       tov --help | --version\n\n";

const std::string farewell = cp932("\t\t ごくろうさまでした。\n") + "\033[>5l";

// A data directory "data" and a directory of files "files" (the current
// directory of the run) in the test's temporary directory.
class RunTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    make_dir("data");
    make_dir("files");
    write_data();
    write_file("files/A.TXT", "");
  }

  // The data files of a run that starts and ends without a file to show.
  void write_data() {
    write_file("data/gload.dat", "JPG;viewer\n");
    write_file("data/TOV_CNF.dat", "0000");
    write_file("data/CPDIR.P0", "../out/a/\n../out/b/\n");
  }

  // Runs the built program from "files" with the arguments and keys.
  program_result start(const std::vector<std::string>& arguments, const std::string& keys) {
    std::vector<std::string> argv{TOV_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testing::run_program(argv, keys, dir + "/files");
  }
};

// Runs the system in this process with one argument.
void start_in_process(const char* argument) {
  std::string program = "tov", data = argument;
  char* argv[] = {program.data(), data.data(), nullptr};
  tov_main(2, argv);
}

TEST_F(RunTest, WrongNumberOfArgumentsPrintsTheUsageText) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"../data/", "x"}}) {
    SCOPED_TRACE(arguments.size());
    const program_result r = start(arguments, "6");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, usage_text);
    EXPECT_EQ(read_file("data/TOV_CNF.dat"), "0000");
  }
}

// --help and --version alone answer and end with code 0 before anything of
// the start-up (the help in English, the options and keys in it, no line
// wider than the screen); with another argument they are a wrong count like
// any other.
TEST_F(RunTest, HelpAndVersionAnswerBeforeTheStartUp) {
  const struct {
    std::vector<std::string> arguments;
    std::string out;
    int exit_code;
  } cases[] = {
      {{"--help"}, help_start, 0},
      {{"--version"}, "TOV 3.00\n", 0},
      {{"--help", "../data/"}, usage_text, 1},
      {{"--version", "--help"}, usage_text, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const program_result r = start(c.arguments, "6");
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (c.out == help_start) {
      EXPECT_EQ(r.out.rfind(help_start, 0), 0u) << r.out;
      for (const char* word : {"--version  the version", "Keys at a glance:", "PE edit the page", "man tov"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
      size_t longest = 0;
      for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        longest = std::max(longest, end - at);
      EXPECT_LT(longest, 80u);
      for (const char c : r.out) EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 127)) << static_cast<int>(c);
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file("data/TOV_CNF.dat"), "0000");
  }
}

// Any other single argument is a data directory, even one that looks like
// an option: "-h", and a directory named --help given as ./--help.
TEST_F(RunTest, ArgumentsLikeOptionsAreDataDirectories) {
  for (const std::string name : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(name);
    make_dir("files/" + name);
    for (const char* file : {"gload.dat", "TOV_CNF.dat", "CPDIR.P0"})
      write_file("files/" + name + "/" + file, read_file(std::string("data/") + file));
    write_file("files/" + name + "/TOV_CNF.dat", "0000 and the rest");
    const std::string argument = name == "-h" ? name : "./" + name;
    const program_result r = start({argument}, "6");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find(cp932("モード設定画面より抜ける")), std::string::npos);
    EXPECT_EQ(read_file("files/" + name + "/TOV_CNF.dat"), "0000");
  }
}

TEST_F(RunTest, StartUpRunsInItsOrder) {
  write_file("data/TOV_CNF.dat", "0000 and the rest");
  const program_result r = start({"../data/"}, "6");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string prompt = cp932("変更したいモードの番号を入力して下さい。");
  const size_t settings = r.out.find(cp932("モード設定画面より抜ける"));
  const size_t last_prompt = r.out.rfind(prompt);
  EXPECT_NE(settings, std::string::npos);
  EXPECT_LT(settings, last_prompt);
  ASSERT_NE(last_prompt, std::string::npos) << r.out;
  // After the settings screen: the screen is cleared (in memory, nothing
  // printed), one line per destination of page 0, and as no file has a
  // viewer the continuous run goes straight to the cursor and the farewell.
  EXPECT_EQ(r.out.substr(last_prompt + prompt.size()),
            "make dir [../out/a/]\nmake dir [../out/b/]\n\033[>5l" + farewell);
  // The settings were written although nothing changed: the rest is gone.
  EXPECT_EQ(read_file("data/TOV_CNF.dat"), "0000");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/out/a"));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/out/b"));
}

TEST_F(RunTest, DataDirectoryArgumentGetsItsFinalSeparator) {
  for (const char* argument : {"../data", "../data/", "..\\data\\", "..\\data", "../data//"}) {
    SCOPED_TRACE(argument);
    const program_result r = start({argument}, "6");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("make dir [../out/a/]\n"), std::string::npos);
  }
}

TEST_F(RunTest, DataDirectoryWithJapaneseName) {
  // The argument arrives in UTF-8 and is read as Shift-JIS; the second byte
  // of 表 is 5Ch, which must not be taken for a final separator.
  for (const std::string name : {"データ", "表"}) {
    SCOPED_TRACE(name);
    make_dir(name);
    for (const char* file : {"gload.dat", "TOV_CNF.dat", "CPDIR.P0"})
      write_file(name + "/" + file, read_file(std::string("data/") + file));
    for (const std::string& argument : {"../" + name, "../" + name + "/"}) {
      const program_result r = start({argument}, "6");
      EXPECT_EQ(r.exit_code, 0) << argument;
      EXPECT_NE(r.out.find("make dir [../out/a/]\n"), std::string::npos) << argument;
    }
  }
}

TEST_F(RunTest, DataDirectoryWithoutAShiftJisFormIsRefused) {
  const program_result r = start({"../data\xF0\x9F\x98\x80/"}, "6");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, cp932("ディレクトリ名に使えない文字があります。\n"));
}

TEST_F(RunTest, DataDirectoryOfSeventyCharactersIsTheLongest) {
  // "../" and 66 characters: 69, and 70 with the separator added.
  const std::string name(66, 'd');
  make_dir(name);
  for (const char* file : {"gload.dat", "TOV_CNF.dat", "CPDIR.P0"})
    write_file(name + "/" + file, read_file(std::string("data/") + file));
  const std::string fits = "../" + name;
  EXPECT_EQ(start({fits}, "6").exit_code, 0);
  EXPECT_EQ(start({fits + "/"}, "6").exit_code, 0);

  for (const std::string& too_long : {"../" + name + "d", "../" + name + "d/", "./../" + name + "/"}) {
    SCOPED_TRACE(too_long);
    const program_result r = start({too_long}, "6");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, cp932("ディレクトリ名が長すぎます。< MAX 70 > [") + too_long + "]\n");
  }
}

TEST_F(RunTest, StartUpFailuresEndTheRunWithCodeOne) {
  std::string twenty_one;
  for (int k = 0; k < 21; ++k) twenty_one += "T;V\n";
  struct failure_case {
    const char* what;
    const char* file;      // file of "data" to change
    std::string content;   // its new content; "-" removes it
    const char* keys;
    std::string message;   // the last text printed
  } cases[] = {
      {"no viewer table", "gload.dat", "-", "6", cp932("ファイルが読み込めません！ [File 01]\n")},
      {"21 viewer lines", "gload.dat", twenty_one, "6", cp932("データが多すぎます。< MAX 20 > gload.dat\n")},
      {"no page 0", "CPDIR.P0", "-", "6", cp932("ファイルが読み込めません！ [File 02]\n")},
      {"21 page lines", "CPDIR.P0", twenty_one, "6", cp932("データが多すぎます。< MAX 20 > cpdir.p?\n")},
      {"nothing matches the pattern", "TOV_CNF.dat", "0000", "5*.XYZ\r6", cp932("ファイルが見つかりません\n")},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.what);
    write_data();
    if (c.content == "-")
      std::filesystem::remove(dir + "/data/" + c.file);
    else
      write_file(std::string("data/") + c.file, c.content);
    const program_result r = start({"../data/"}, c.keys);
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_GE(r.out.size(), c.message.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.message.size()), c.message);
  }
}

TEST_F(RunTest, EightColourMachineCannotSetTheVideoMode) {
  rebuild({.sixteen_colours = false});
  ASSERT_EQ(chdir((dir + "/files").c_str()), 0);
  // The mode is set before the table is read: a missing table is not reached.
  std::filesystem::remove(dir + "/data/gload.dat");
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        start_in_process("../data/");
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(testing::read_exit_capture(dir).out, "Video mode error !! \n");
}

TEST_F(RunTest, SettingsAreSavedBeforeThePageIsLoaded) {
  std::filesystem::remove(dir + "/data/CPDIR.P0");
  const program_result r = start({"../data/"}, "126");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_file("data/TOV_CNF.dat"), "1100");
}

TEST_F(RunTest, GraphicModeSkipsPageZero) {
  std::filesystem::remove(dir + "/data/CPDIR.P0");
  const program_result r = start({"../data/"}, "36");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out.find("make dir"), std::string::npos);
  EXPECT_EQ(read_file("data/TOV_CNF.dat"), "0010");
}

TEST_F(RunTest, MissingSettingsFileIsReportedAndCreated) {
  std::filesystem::remove(dir + "/data/TOV_CNF.dat");
  const program_result r = start({"../data/"}, "6");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find(cp932("ファイルが読み込めません！ [tov_cnf.dat]\n")), std::string::npos);
  EXPECT_EQ(read_file("data/TOV_CNF.dat"), "0000");
}

TEST_F(RunTest, FailedPageLoadLeavesOnlyItsMessageOnTheClearedScreen) {
  std::filesystem::remove(dir + "/data/CPDIR.P0");
  ASSERT_EQ(chdir((dir + "/files").c_str()), 0);
  keys("6");
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        start_in_process("../data/");
      },
      ::testing::ExitedWithCode(1), "");
  const testing::exit_capture seen = testing::read_exit_capture(dir);
  EXPECT_EQ(seen.screen, "ファイルが読み込めません！ [File 02]" + std::string(24, '\n'));
}

TEST_F(RunTest, EndOfTheRunLeavesTheFarewellOnTheClearedScreen) {
  ASSERT_EQ(chdir((dir + "/files").c_str()), 0);
  keys("6");
  EXPECT_EXIT(
      {
        testing::capture_until_exit(dir);
        start_in_process("../data");
      },
      ::testing::ExitedWithCode(0), "");
  const testing::exit_capture seen = testing::read_exit_capture(dir);
  EXPECT_EQ(seen.screen, std::string(17, ' ') + "ごくろうさまでした。" + std::string(24, '\n'));
  EXPECT_EQ(seen.out.substr(seen.out.size() - farewell.size()), farewell);
}

}  // namespace
}  // namespace tov
