// The wildcard rules of the DOS directory search: which names each pattern
// matches by the 8.3 rule, and which entries returned under an alias match
// by their own names (the long-name rule).
#include <string>
#include <vector>

#include "machine/dos/dos_wildcard.h"
#include "tests/support/cp932.h"
#include "tests/support/dos_search_fixture.h"

namespace tov {
namespace {

using DosWildcardTest = testing::DosFilesTest;
using names = std::vector<std::string>;

TEST_F(DosWildcardTest, WildcardsFollowTheEightThreeRule) {
  for (const char* f : {"README", "README.TXT", "A.MAG", "AB.MAG", "ABC.MAG", "b.mag", "Zeta.Pic",
                        "x.jpeg"})
    write_file(f, "x");
  struct {
    const char* pattern;
    names expected;
  } cases[] = {
      // x.jpeg is no DOS name: it is returned as its alias X~1.JPE, and
      // matched by that alias or by its own name ("*" takes its dot).
      {"*", {".", "..", "README", "X~1.JPE"}},
      {"*.*", {".", "..", "A.MAG", "AB.MAG", "ABC.MAG", "README", "README.TXT", "Zeta.Pic", "b.mag", "X~1.JPE"}},
      {"A?.MAG", {"A.MAG", "AB.MAG"}},
      {"?.MAG", {"A.MAG", "b.mag"}},
      {"*.mag", {"A.MAG", "AB.MAG", "ABC.MAG", "b.mag"}},
      {"readme.txt", {"README.TXT"}},
      {"ZETA.PIC", {"Zeta.Pic"}},
      {"*.T*", {"README.TXT"}},
      {"R*.*", {"README", "README.TXT"}},
      {"README.", {"README"}},
      {"*.jpe", {"X~1.JPE"}},
      {"*.jp?", {"X~1.JPE"}},
      {"*.jpeg", {"X~1.JPE"}},  // the pattern's extension counts with its first 3 characters
      {"X~1.*", {"X~1.JPE"}},
      {"x.*", {"X~1.JPE"}},
      {"x.jpe", {}},
      {"NOPE.*", {}},
      {"README.TXTX", {"README.TXT"}},
      {"READMEXXXYYY", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(search(c.pattern), c.expected);
  }
}

// A folder of phone pictures beyond the 1200 the catalogue holds is
// narrowed by date through the pattern, whatever the aliases: the own names
// match by the long-name rule. DOS names still match by the 8.3 rule only.
TEST_F(DosWildcardTest, AliasedEntriesMatchByTheirOwnNames) {
  for (const char* f : {"IMG_20231231_235959.jpg", "IMG_20240101_123456.jpg", "IMG_20240615_080000.JPG",
                        "img_20241224_demo.jpeg", "IMG_2024.JPG", "IMG_20240101_123456.jpg.txt",
                        "VID_20240101_000000.mp4", "IMG_2024 notes", "IMG_2024~edit.png", "写真 2024.png"})
    write_file(f, "x");
  struct {
    const char* pattern;
    names expected;
  } cases[] = {
      // The aliases, in the byte order of the own names: IMG_20~1.JPG
      // (2023), IMG_20~1 (the notes), IMG_20~2.JPG, IMG_20~1.TXT, IMG_20~3.JPG,
      // IMG_20~1.PNG, VID_20~1.MP4, IMG_20~1.JPE (img_...), 写真20~1.PNG.
      {"IMG_2024*.*", {"IMG_20~1", "IMG_2024.JPG", "IMG_20~2.JPG", "IMG_20~1.TXT", "IMG_20~3.JPG",
                       "IMG_20~1.PNG", "IMG_20~1.JPE"}},
      {"IMG_2024*.JPG", {"IMG_2024.JPG", "IMG_20~2.JPG", "IMG_20~3.JPG"}},
      {"IMG_202401*", {"IMG_20~2.JPG", "IMG_20~1.TXT"}},
      // By the 8.3 rule the pattern's name part counts with its first 8
      // characters (img_2024), so the DOS name IMG_2024.JPG matches too.
      {"img_202406??_*.jpg", {"IMG_2024.JPG", "IMG_20~3.JPG"}},
      {"IMG_2024????_??????.jpg", {"IMG_2024.JPG", "IMG_20~2.JPG", "IMG_20~3.JPG"}},
      {"*.jpeg", {"IMG_20~1.JPE"}},
      {"*.mp4", {"VID_20~1.MP4"}},
      {"IMG_2024*", {"IMG_20~1", "IMG_20~2.JPG", "IMG_20~1.TXT", "IMG_20~3.JPG", "IMG_20~1.PNG",
                     "IMG_20~1.JPE"}},
      {"写真*.png", {testing::cp932("写真20~1.PNG")}},
      {"IMG_2023*.*", {"IMG_20~1.JPG"}},
      {"IMG_2025*.*", {}},
      {"IMG?2024.JPG", {"IMG_2024.JPG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(search(testing::cp932(c.pattern)), c.expected);
  }
  EXPECT_EQ(search("*.*").size(), 12u);  // "." and ".." and the ten
}

// The long-name rule itself, on names no alias table stands between.
TEST(LongNameRule, StarsQuestionMarksCaseAndTheFinalDotStar) {
  struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", ".bashrc", true},
      {"*.*", "a.b.c", true},
      {"*", "a.b.c", true},
      {"a*.*", "abc", true},
      {"a*.", "abc", true},
      {"a*.x", "abc", false},
      {"*.jpg", "photo.jpeg", false},
      {"*.jp*", "photo.jpeg", true},
      {"?", "", false},
      {"?", "ab", false},
      {"??", "写真", true},
      {"?", "\xff", true},  // a byte that starts no character is one character
      {"a?c", "a\xff" "c", true},
      {"IMG*2024*", "IMG_0001_2024.jpg", true},
      {"*2024", "IMG_2024.jpg", false},
      {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"ＩＭＧ*", "ｉｍｇ.png", false},  // only ASCII letters fold
      {"ｉｍｇ*", "ｉｍｇ.png", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.name);
    EXPECT_EQ(machine::long_name_matches(testing::cp932(c.pattern), c.name), c.matches);
  }
}

}  // namespace
}  // namespace tov
