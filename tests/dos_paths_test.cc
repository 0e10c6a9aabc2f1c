// DOS paths mapped to host files: separators, case, CP932 names, drives refused.
#include <string>

#include "tests/support/cp932.h"
#include "tests/support/file_layer_fixture.h"

namespace tov {
namespace {

using DosPathsTest = testing::FileLayerTest;

TEST_F(DosPathsTest, DosPathsReachHostFiles) {
  make_dir("Data/Pages");
  write_file("Data/Pages/CPDIR.P0", "page");
  write_file("写真/画像.TXT", "");  // make the directory first
  make_dir("写真");
  write_file("写真/画像.TXT", "cp932 name");
  write_file("ソフト", "trail byte 5C");  // ソ is 83 5C in CP932
  struct {
    std::string dos_path;
    std::string expected;
  } cases[] = {
      {"Data\\Pages\\CPDIR.P0", "page"},
      {"Data/Pages/CPDIR.P0", "page"},
      {"DATA\\pages\\cpdir.p0", "page"},
      {"data/PAGES\\CPDIR.p0", "page"},
      {"Data\\\\Pages\\CPDIR.P0", "page"},
      {dir + "/Data/Pages/cpdir.P0", "page"},
      {testing::cp932("写真\\画像.txt"), "cp932 name"},
      {testing::cp932("ソフト"), "trail byte 5C"},
      {"C:\\Data\\Pages\\CPDIR.P0", "<cannot open>"},
      {"c:Data\\Pages\\CPDIR.P0", "<cannot open>"},
      {"Data\\Pages\\CPDIR.P1", "<cannot open>"},
      {"", "<cannot open>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::utf8(c.dos_path));
    EXPECT_EQ(read_through(c.dos_path.c_str(), "rb"), c.expected);
  }
}

TEST_F(DosPathsTest, ExactNameWinsOverOtherCase) {
  write_file("cpdir.pa", "lower");
  write_file("CPDIR.PA", "upper");
  EXPECT_EQ(read_through("cpdir.pa", "rb"), "lower");
  EXPECT_EQ(read_through("CPDIR.PA", "rb"), "upper");
  EXPECT_EQ(read_through("CPDIR.Pa", "rb"), "upper");  // first in byte order
}

TEST_F(DosPathsTest, NewFilesKeepTheGivenNameInAFoundDirectory) {
  make_dir("Dest");
  ASSERT_EQ(write_through("DEST\\New.Txt", "wb", "x"), 0);
  EXPECT_EQ(read_file("Dest/New.Txt"), "x");
  ASSERT_EQ(write_through(testing::cp932("DEST\\日本.txt").c_str(), "wb", "j"), 0);
  EXPECT_EQ(read_file("Dest/日本.txt"), "j");
}

}  // namespace
}  // namespace tov
