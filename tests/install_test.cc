// tov installed like any program: cmake --install into a temporary prefix
// puts the programs, the manual pages and the sample in their places, and the
// installed tov, with only the prefix's bin/ on PATH, sorts a copy of the
// installed sample: the settings screen, each picture shown by the installed
// tovload, a copy made, the end with code 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::program_result;

class InstallTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    prefix = dir + "/prefix";
  }

  // cmake --install of the build into the prefix.
  void install() {
    const program_result r = testing::run_program({TOV_CMAKE, "--install", TOV_BUILD_DIR, "--prefix", prefix}, "", "");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }

  std::string prefix;
};

TEST_F(InstallTest, InstallPutsEveryFileInItsPlace) {
  ASSERT_NO_FATAL_FAILURE(install());
  for (const char* program : {"bin/tov", "bin/tovload"})
    EXPECT_EQ(access((prefix + "/" + program).c_str(), X_OK), 0) << program;

  // The sample, file for file as in the source tree.
  int sample_files = 0;
  for (const char* folder : {"data", "files"}) {
    for (const auto& entry : fs::directory_iterator(std::string(TOV_SOURCE_DIR) + "/sample/" + folder)) {
      const std::string name = entry.path().filename();
      if (name == ".gitkeep") continue;
      SCOPED_TRACE(name);
      EXPECT_EQ(read_file(prefix + "/share/tov/sample/" + folder + "/" + name), read_file(entry.path()));
      ++sample_files;
    }
  }
  int installed_files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(prefix + "/share/tov/sample"))
    if (entry.is_regular_file()) ++installed_files;
  EXPECT_EQ(installed_files, sample_files);
  EXPECT_TRUE(exists(prefix + "/share/tov/sample/data/gload.dat"));

  // The manual pages, the sample named where it was installed.
  EXPECT_TRUE(exists(prefix + "/share/man/man1/tovload.1"));
  EXPECT_NE(read_file(prefix + "/share/man/man1/tov.1").find(prefix + "/share/tov/sample\n"), std::string::npos);
}

TEST_F(InstallTest, InstalledTovSortsACopyOfTheInstalledSample) {
  ASSERT_NO_FATAL_FAILURE(install());
  fs::copy(prefix + "/share/tov/sample", dir + "/sample", fs::copy_options::recursive);

  // Settings screen left; the first picture looked at and copied to
  // destination 0; the second looked at, then the end.
  const std::string keys = std::string("6") + "z" + "0\r" + "z" + "e\r";
  const program_result r = testing::run_program({prefix + "/bin/tov", "../data/"}, keys, dir + "/sample/files",
                                                {"PATH=" + prefix + "/bin"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(cp932("モード設定画面より抜ける")), std::string::npos);
  EXPECT_EQ(r.out.find("load error"), std::string::npos) << "the installed tovload was not started";
  EXPECT_NE(r.out.find("make dir [../sorted/cats/]\n"), std::string::npos);
  EXPECT_NE(r.out.find("[ CHECKER.BMP ] >>> [ ../sorted/cats/CHECKER.BMP ] "), std::string::npos);
  const std::string farewell = cp932("\t\t ごくろうさまでした。\n") + "\033[>5l";
  ASSERT_GE(r.out.size(), farewell.size());
  EXPECT_EQ(r.out.substr(r.out.size() - farewell.size()), farewell);

  // The copy is whole; the sample keeps its sources (no removal after a
  // copy) and its settings.
  EXPECT_EQ(read_file("sample/sorted/cats/CHECKER.BMP"), read_file(prefix + "/share/tov/sample/files/CHECKER.BMP"));
  EXPECT_TRUE(exists("sample/files/CHECKER.BMP"));
  EXPECT_FALSE(exists("sample/sorted/cats/GRADIENT.PNG"));
  EXPECT_EQ(read_file("sample/data/TOV_CNF.dat"), read_file(prefix + "/share/tov/sample/data/TOV_CNF.dat"));
}

}  // namespace
}  // namespace tov
