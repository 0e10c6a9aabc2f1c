// The 8.3 alias rule: which host names are DOS names, kept as they are, and
// the alias every other name gets in its directory: upper case, "_" for
// what no DOS name holds, blanks and all dots but the last dropped, six
// bytes of the base (never half a two-byte character), "~" and the smallest
// free number (fewer base bytes as it grows), three bytes of extension;
// numbered in the byte order of the host names, whatever order the
// directory lists them in.
#include "machine/dos/name_aliases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/cp932.h"

namespace tov {
namespace {

using testing::cp932;
using testing::utf8;

// The name each host name is given in a directory that holds all of them
// (listed in reverse byte order, as a host may list them), as "host=dos"
// lines in UTF-8.
std::string named(std::vector<std::string> host_names) {
  std::sort(host_names.rbegin(), host_names.rend());
  std::string lines;
  for (const machine::named_entry& e : machine::name_entries(host_names))
    lines += e.host + "=" + utf8(e.dos) + (e.alias ? "" : " (as it is)") + "\n";
  return lines;
}

TEST(NameAliasesTest, EachNameAloneInItsDirectory) {
  const std::pair<const char*, const char*> cases[] = {
      // Names of cameras, phones and desktops.
      {"IMG_20240101_123456.jpg", "IMG_20~1.JPG"},
      {"PXL_20231231_235959123.jpg", "PXL_20~1.JPG"},
      {"Screenshot 2024-01-01 at 12.00.00.png", "SCREEN~1.PNG"},
      {"photo.webp", "PHOTO~1.WEB"},
      {"IMG_0042.HEIC", "IMG_00~1.HEI"},
      {"TWELVE.JPEG", "TWELVE~1.JPE"},
      // Dots and blanks: only the last dot counts, leading dots go.
      {"a.b.c", "AB~1.C"},
      {"x y.jpg", "XY~1.JPG"},
      {".profile.jpg", "PROFIL~1.JPG"},
      {".bashrc", "BASHRC~1"},
      {".jpg", "JPG~1"},
      {"photo.", "PHOTO~1"},
      {"photo.jpg.", "PHOTOJ~1"},
      {"...", "_~1"},
      {" .jpg", "JPG~1"},
      // What no DOS name holds becomes "_".
      {"été.png", "_T_~1.PNG"},
      {"😀 party.jpg", "_PARTY~1.JPG"},
      {"file+name;1.jpg", "FILE_N~1.JPG"},
      {"a[1].jpg", "A_1_~1.JPG"},
      {"new\nline.jpg", "NEW_LI~1.JPG"},
      {"esc\x1b[31m.jpg", "ESC__3~1.JPG"},
      {"tab\t.jpg", "TAB_~1.JPG"},
      {"¥100.jpg", "_100~1.JPG"},      // U+00A5 would be 5Ch, "\"
      {"〜.jpg", "_~1.JPG"},           // U+301C comes back as U+FF5E
      {"表紙.jpg", "_紙~1.JPG"},       // 表 is 95 5C: its second byte is "\"
      {"ソフト.txt", "_フト~1.TXT"},   // ソ is 83 5C
      {"\xff\xfe.jpg", "__~1.JPG"},    // bytes that are no UTF-8
      // Two-byte characters are never cut in half.
      {"ABCDE写真.jpg", "ABCDE~1.JPG"},  // 写 would be bytes 6 and 7
      {"ABCD写真1.jpg", "ABCD写~1.JPG"},
      {"ABCD写真.jpg", "ABCD写真.jpg"},  // 8 bytes: a DOS name
      {"abc.写真", "ABC~1.写"},
      {"写真アルバム.jpg", "写真ア~1.JPG"},
      {"xy.ｶﾒﾗﾏ", "XY~1.ｶﾒﾗ"},  // half-width katakana: one byte each
      // DOS names, in their host case.
      {"photo.jpg", "photo.jpg"},
      {"Zeta.Pic", "Zeta.Pic"},
      {"写真.jpg", "写真.jpg"},
      {"ｶﾒﾗ.jpg", "ｶﾒﾗ.jpg"},
      {"-rf.jpg", "-rf.jpg"},
      {"a~1.jpg", "a~1.jpg"},
      {"README", "README"},
      {"写真写真.TXT", "写真写真.TXT"},
  };
  for (const auto& [host, dos] : cases) {
    SCOPED_TRACE(host);
    std::string dos_form;
    EXPECT_EQ(machine::dos_name_of(host, &dos_form), std::string(host) == dos);
    const std::string expected =
        std::string(host) + "=" + dos + (std::string(host) == dos ? " (as it is)" : "") + "\n";
    EXPECT_EQ(named({host}), expected);
  }
}

TEST(NameAliasesTest, NumbersInOneDirectory) {
  struct directory_case {
    const char* name;
    std::vector<std::string> hosts;
    std::string expected;  // "host=dos" lines in byte order of the host names
  };
  std::vector<std::string> twelve, ten_two_byte;
  std::string twelve_named, ten_named;
  for (int i = 1; i <= 12; ++i) {
    const std::string host = "IMG_20240101_0000" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg";
    twelve.push_back(host);
    twelve_named += host + "=" + (i < 10 ? "IMG_20~" : "IMG_2~") + std::to_string(i) + ".JPG\n";
  }
  for (int i = 0; i < 10; ++i) {
    const std::string host = "ABCD写真" + std::to_string(i) + ".jpg";
    ten_two_byte.push_back(host);
    // With ~10 the base has 5 bytes: 写 would be bytes 5 and 6.
    ten_named += host + "=" + (i < 9 ? "ABCD写~" : "ABCD~") + std::to_string(i + 1) + ".JPG\n";
  }
  const directory_case cases[] = {
      {"~1 to ~9, then ~10 with a shorter base", twelve, twelve_named},
      {"~10 where a two-byte character would be cut", ten_two_byte, ten_named},
      {"numbered in byte order of the host names",
       {"Screenshot 2024-01-02.png", "Screenshot 2024-01-01.png"},
       "Screenshot 2024-01-01.png=SCREEN~1.PNG\nScreenshot 2024-01-02.png=SCREEN~2.PNG\n"},
      {"a DOS name takes its number first, in any letter case",
       {"photo.webp", "PHOTO~1.WEB", "photo~2.web", "photos.webp"},
       "PHOTO~1.WEB=PHOTO~1.WEB (as it is)\nphoto.webp=PHOTO~3.WEB\nphotos.webp=PHOTOS~1.WEB\n"
       "photo~2.web=photo~2.web (as it is)\n"},
      {"another extension is another name",
       {"IMG_20240101_1.jpg", "IMG_20240101_1.png", "IMG_20240101_2.jpg"},
       "IMG_20240101_1.jpg=IMG_20~1.JPG\nIMG_20240101_1.png=IMG_20~1.PNG\nIMG_20240101_2.jpg=IMG_20~2.JPG\n"},
      {"two-byte characters and blanks share a base",
       {"写真 1.jpg", "写真 2.jpg", "写真1.jpg"},
       "写真 1.jpg=写真1~1.JPG\n写真 2.jpg=写真2~1.JPG\n写真1.jpg=写真1.jpg (as it is)\n"},
      {"several names with only an extension",
       {".jpg", ".JPG", "..jpg"},
       "..jpg=JPG~1\n.JPG=JPG~2\n.jpg=JPG~3\n"},
      {"dot entries stay as they are", {".", "..", ".x"}, ".=. (as it is)\n..=.. (as it is)\n.x=X~1\n"},
  };
  for (const directory_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(named(c.hosts), c.expected);
  }
}

TEST(NameAliasesTest, AliasesCompareAsDosNames) {
  EXPECT_TRUE(machine::same_dos_name("IMG_20~1.JPG", "img_20~1.jpg"));
  EXPECT_FALSE(machine::same_dos_name("IMG_20~1.JPG", "IMG_20~2.JPG"));
  // ヂ is 83 61 and ア 83 41: a second byte is no letter.
  EXPECT_FALSE(machine::same_dos_name(cp932("ヂ~1"), cp932("ア~1")));
  EXPECT_TRUE(machine::may_be_alias("IMG_20~1.JPG"));
  EXPECT_FALSE(machine::may_be_alias("A~B.JPG"));
  EXPECT_FALSE(machine::may_be_alias("CPDIR.P0"));
  EXPECT_FALSE(machine::may_be_alias(cp932("～1")));  // 81 60 31: no "~" byte
}

}  // namespace
}  // namespace tov
