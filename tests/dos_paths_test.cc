// DOS paths mapped to host files: separators, case, CP932 names, drives
// refused, "~/" in the home directory.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dos_files.h"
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

// HOME set for one test, and put back as it was.
class HomeSet {
 public:
  explicit HomeSet(const char* value) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    if (value) setenv("HOME", value, 1);
    else unsetenv("HOME");
  }
  ~HomeSet() {
    if (old_) setenv("HOME", old_->c_str(), 1);
    else unsetenv("HOME");
  }

 private:
  std::optional<std::string> old_;
};

// A path that begins with "~/" (or "~\\") lies in the home directory, as in
// a shell; its components are found there as everywhere. Only a "~" at the
// start and followed by a separator is the home: "~x", "a/~/" and "~"
// alone are names like any other. A directory named "~" in the current
// directory is not taken for the home.
TEST_F(DosPathsTest, TildeSlashIsTheHomeDirectory) {
  make_dir("home/sorted/写真");
  write_file("home/sorted/写真/A.TXT", "in the home");
  make_dir("~");
  write_file("~/A.TXT", "a directory named ~");
  make_dir("~x");
  write_file("~x/A.TXT", "tilde x");
  make_dir("a/~");
  write_file("a/~/A.TXT", "a/~");
  const HomeSet home((dir + "/home").c_str());
  struct {
    std::string dos_path;
    std::string expected;
  } cases[] = {
      {testing::cp932("~/sorted/写真/A.TXT"), "in the home"},
      {testing::cp932("~\\sorted\\写真\\A.TXT"), "in the home"},
      {testing::cp932("~/SORTED/写真/a.txt"), "in the home"},
      {testing::cp932("~//sorted/写真/A.TXT"), "in the home"},
      {"~x/A.TXT", "tilde x"},
      {"a/~/A.TXT", "a/~"},
      {"~/A.TXT", "<cannot open>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::utf8(c.dos_path));
    EXPECT_EQ(read_through(c.dos_path.c_str(), "rb"), c.expected);
  }
  // Directories and files are made there too.
  EXPECT_EQ(make_directory("~/new"), 0);
  EXPECT_TRUE(exists("home/new"));
  EXPECT_EQ(make_directory("~/sorted"), error_access_denied);
  ASSERT_EQ(write_through("~/new/B.TXT", "wbx", "b"), 0);
  EXPECT_EQ(read_file("home/new/B.TXT"), "b");
}

// Without HOME (or with an empty one) a "~/" path names nothing: it is not
// found, nothing is made, and no directory named "~" stands in for it.
TEST_F(DosPathsTest, TildeSlashWithoutHomeNamesNothing) {
  make_dir("~");
  write_file("~/A.TXT", "a directory named ~");
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(value ? "HOME empty" : "HOME unset");
    const HomeSet home(value);
    EXPECT_EQ(read_through("~/A.TXT", "rb"), "<cannot open>");
    EXPECT_EQ(make_directory("~/new"), error_path_not_found);
    EXPECT_EQ(write_through("~/B.TXT", "wbx", "b"), -1);
    EXPECT_EQ(get_file_attr("~/A.TXT"), -1);
    EXPECT_EQ(listing(), "~ ");
    EXPECT_EQ(read_file("~/A.TXT"), "a directory named ~");
  }
}

}  // namespace
}  // namespace tov
