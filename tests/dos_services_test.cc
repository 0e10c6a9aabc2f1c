// DOS file services: search order, names and buffer; attributes, deletion,
// directory creation; aliases leading back to their long names.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <string>
#include <vector>

#include "machine/interrupts_and_ports.h"
#include "machine/dos/dos_streams.h"
#include "machine/system/fault_injection.h"
#include "platform/dos_files.h"
#include "platform/register_blocks.h"
#include "tests/support/cp932.h"
#include "tests/support/dos_search_fixture.h"

namespace tov {
namespace {

using DosServicesTest = testing::DosFilesTest;

using names = std::vector<std::string>;

TEST_F(DosServicesTest, DotEntriesComeFirstInASubdirectory) {
  make_dir("SUB/INNER");
  write_file("SUB/A.TXT", "1");
  write_file("SUB/.cfg", "1");  // no DOS name (no base): its alias, after "." and ".." in host order
  EXPECT_EQ(search("SUB\\*.*"), (names{".", "..", "CFG~1", "A.TXT", "INNER"}));
  EXPECT_EQ(search("sub/*.*"), (names{".", "..", "CFG~1", "A.TXT", "INNER"}));
  ASSERT_EQ(chdir((dir + "/SUB").c_str()), 0);
  EXPECT_EQ(search("*.*"), (names{".", "..", "CFG~1", "A.TXT", "INNER"}));
  EXPECT_EQ(found_attr("."), attr_directory);
  EXPECT_EQ(found_attr(".."), attr_directory);
  EXPECT_EQ(found_attr("INNER"), attr_directory);
  EXPECT_EQ(found_attr("A.TXT"), attr_archive);
  EXPECT_EQ(found_attr("CFG~1"), attr_archive | attr_hidden);  // hidden by its host name
}

TEST_F(DosServicesTest, OrderIsByHostBytesAndRepeatable) {
  // "あ" is E3 81 82 and "ア" E3 82 A2 in UTF-8 (82 A0 and 83 41 in CP932):
  // both come after every ASCII name.
  for (const char* f : {"b", "B", "a", "ア", "あ", "_", "1"})
    write_file(f, "x");
  const names expected = {".", "..", "1", "B", "_", "a", "b", testing::cp932("あ"), testing::cp932("ア")};
  EXPECT_EQ(search("*"), expected);
  EXPECT_EQ(search("*"), expected);
}

TEST_F(DosServicesTest, EveryNameIsReturnedADosNameAsItIsAnyOtherAsItsAlias) {
  write_file("TWELVE45.TXT", "x");               // 12 bytes: a DOS name
  write_file("THIRTEEN4.TXT", "x");              // 13 bytes
  write_file("写真.TXT", "x");      // 8 bytes in CP932, 10 in UTF-8: a DOS name
  write_file("😀.TXT", "x");        // no CP932 form
  write_file("写真写真.TXT", "x");  // 12 bytes in CP932: a DOS name
  write_file("写真写真1.TXT", "x");  // 13 bytes in CP932
  // In the byte order of the host names.
  EXPECT_EQ(search("*.TXT"), (names{"THIRTE~1.TXT", "TWELVE45.TXT", testing::cp932("写真.TXT"),
                                    testing::cp932("写真写真.TXT"), testing::cp932("写真写~1.TXT"), "_~1.TXT"}));
}

TEST_F(DosServicesTest, CaseOfSecondBytesIsKept) {
  // "ヂ" is 83 61 in CP932: its second byte is "a" and must not match "A".
  write_file("ヂ", "x");
  write_file("ア", "x");  // 83 41: second byte "A"
  EXPECT_EQ(search(testing::cp932("ヂ")), (names{testing::cp932("ヂ")}));
  EXPECT_EQ(search(testing::cp932("ア")), (names{testing::cp932("ア")}));
}

TEST_F(DosServicesTest, SecondByteFiveCIsNoSeparator) {
  // ソ is 83 5C and 表 95 5C in CP932: their second byte is "\\".
  make_dir("ソフト");
  write_file("ソフト/A.TXT", "x");
  write_file("表", "x");
  EXPECT_EQ(search(testing::cp932("ソフト\\*.TXT")), (names{"A.TXT"}));
  // Such names are no DOS names: the search returns their aliases, which
  // lead back to them.
  EXPECT_EQ(search("*"), (names{".", "..", testing::cp932("_フト~1"), "_~1"}));
  EXPECT_EQ(get_file_attr("_~1"), attr_archive);
  EXPECT_EQ(search(testing::cp932("_フト~1\\*.TXT")), (names{"A.TXT"}));
  EXPECT_EQ(get_file_attr(testing::cp932("ソフト").c_str()), attr_directory);
  EXPECT_EQ(make_directory(testing::cp932("ソフト\\表").c_str()), 0);
  EXPECT_TRUE(exists("ソフト/表"));
}

TEST_F(DosServicesTest, FindBufferHoldsDosLayout) {
  write_file("Pic.Mag", std::string(70000, 'x'));
  ASSERT_EQ(search("*.MAG"), (names{"Pic.Mag"}));
  const auto* b = reinterpret_cast<const unsigned char*>(buffer);
  EXPECT_EQ(b[find_attr_offset], attr_archive);
  EXPECT_EQ(b[find_size_offset] | b[find_size_offset + 1] << 8 | b[find_size_offset + 2] << 16 |
                b[find_size_offset + 3] << 24,
            70000);
  const int date = b[find_date_offset] | b[find_date_offset + 1] << 8;
  EXPECT_GE(date >> 9, 2020 - 1980);  // a file written now
  EXPECT_EQ(std::string(buffer + find_name_offset), "Pic.Mag");
}

TEST_F(DosServicesTest, NothingFoundAndMissingDirectory) {
  EXPECT_EQ(search("*.MAG"), names{});
  write_file("FILE", "x");
  EXPECT_EQ(search("FILE\\*.*"), names{});
  EXPECT_EQ(search("NOWHERE\\*.*"), names{});
  EXPECT_EQ(find_first("A:*.*"), 0);
  EXPECT_EQ(find_next(), 0);
}

TEST_F(DosServicesTest, NewSearchAbandonsTheOldOne) {
  for (const char* f : {"A1", "A2", "B1", "B2"}) write_file(f, "x");
  machine::segread(&segregs);
  set_find_buffer(segregs.ds, buffer);
  ASSERT_EQ(find_first("A*"), 1);
  EXPECT_EQ(std::string(buffer + find_name_offset), "A1");
  ASSERT_EQ(find_first("B*"), 1);
  EXPECT_EQ(std::string(buffer + find_name_offset), "B1");
  ASSERT_EQ(find_next(), 1);
  EXPECT_EQ(std::string(buffer + find_name_offset), "B2");
  EXPECT_EQ(find_next(), 0);
  EXPECT_EQ(find_next(), 0);
}

TEST_F(DosServicesTest, MakeDirectoryCodes) {
  EXPECT_EQ(make_directory("NEW"), 0);
  EXPECT_TRUE(exists("NEW"));
  write_file("NEW/KEEP", "kept");
  EXPECT_EQ(make_directory("NEW"), 5);
  EXPECT_EQ(make_directory("new"), 5);  // the same directory on DOS
  EXPECT_EQ(read_file("NEW/KEEP"), "kept");
  EXPECT_EQ(make_directory("MISSING\\CHILD"), 3);
  EXPECT_FALSE(exists("MISSING"));
  EXPECT_EQ(make_directory("NEW\\CHILD"), 0);
  EXPECT_TRUE(exists("NEW/CHILD"));
  EXPECT_EQ(make_directory("B:\\X"), 3);
  EXPECT_EQ(outregs.x.cflag, 1);
}

TEST_F(DosServicesTest, MakeDirectoryFailureIsNotTakenForExisting) {
  struct {
    int err;
    int code;
  } cases[] = {{EACCES, 5}, {ENOENT, 3}, {ENOSPC, 29}, {EROFS, 19}, {EIO, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    machine::inject_fault("mkdir", 1, c.err);
    EXPECT_EQ(make_directory("NEW"), c.code);
    EXPECT_FALSE(exists("NEW"));
  }
  machine::clear_faults();
}

// A name that does not exist is "file not found" (2) as the file a call
// works on, "path not found" (3) in the path to a directory; so is a path
// that goes through a file, a path with a drive, and an empty path is 2.
TEST_F(DosServicesTest, MissingNamesGiveTheCodeOfWhatTheCallNames) {
  write_file("FILE", "x");
  struct {
    uint8_t ah, al;
    const char* path;
    uint16_t code;
  } cases[] = {
      {0x41, 0, "GONE.TXT", 2},   {0x43, 0, "GONE.TXT", 2},  {0x43, 1, "GONE.TXT", 2},
      {0x41, 0, "FILE\\X", 3},    {0x43, 0, "FILE\\X", 3},   {0x4E, 0, "NOWHERE\\*.*", 3},
      {0x4E, 0, "FILE\\*.*", 3},  {0x39, 0, "NOWHERE\\NEW", 3}, {0x41, 0, "", 2},
      {0x43, 0, "B:FILE", 3},
  };
  machine::regs in{}, out{};
  machine::seg_regs seg{};
  in.h.ah = 0x1A;
  machine::intdosx(&in, &out, &seg, buffer);
  ASSERT_EQ(out.x.cflag, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.ah) << "h " << c.path);
    in = {};
    in.h.ah = c.ah;
    in.h.al = c.al;
    in.x.cx = 0x16;
    machine::intdosx(&in, &out, &seg, c.path);
    EXPECT_EQ(out.x.cflag, 1);
    EXPECT_EQ(out.x.ax, c.code);
  }
  EXPECT_TRUE(exists("FILE"));
}

TEST_F(DosServicesTest, ReadOnlyFileIsKeptUntilItsAttributesAreCleared) {
  write_file("RO.TXT", "data");
  ASSERT_EQ(chmod((dir + "/RO.TXT").c_str(), 0444), 0);
  EXPECT_EQ(get_file_attr("RO.TXT"), attr_read_only | attr_archive);
  EXPECT_EQ(delete_file("RO.TXT"), 0);
  EXPECT_EQ(read_file("RO.TXT"), "data");
  EXPECT_EQ(set_file_attr("RO.TXT", 0), 1);
  EXPECT_EQ(mode_of("RO.TXT") & S_IWUSR, S_IWUSR);
  EXPECT_EQ(get_file_attr("RO.TXT"), attr_archive);
  EXPECT_EQ(delete_file("ro.txt"), 0);  // a deletion takes no other letter case
  EXPECT_TRUE(exists("RO.TXT"));
  EXPECT_EQ(delete_file("RO.TXT"), 1);
  EXPECT_FALSE(exists("RO.TXT"));
}

TEST_F(DosServicesTest, SettingReadOnlyTakesAwayWriting) {
  write_file("F", "x");
  EXPECT_EQ(set_file_attr("F", attr_read_only), 1);
  EXPECT_EQ(mode_of("F") & 0222, 0u);
  EXPECT_EQ(get_file_attr("F") & attr_read_only, attr_read_only);
}

TEST_F(DosServicesTest, DeleteRefusesDirectoriesAndMissingFiles) {
  make_dir("D");
  EXPECT_EQ(delete_file("D"), 0);
  EXPECT_TRUE(exists("D"));
  EXPECT_EQ(delete_file("GONE.TXT"), 0);
  EXPECT_EQ(set_file_attr("GONE.TXT", 0), 0);
}

TEST_F(DosServicesTest, AttributesOfEntries) {
  write_file(".hidden", "x");
  write_file("plain.txt", "x");
  make_dir("Dir");
  EXPECT_EQ(get_file_attr(".hidden"), attr_hidden | attr_archive);
  EXPECT_EQ(get_file_attr("PLAIN.TXT"), attr_archive);
  EXPECT_EQ(get_file_attr("DIR"), attr_directory);
  EXPECT_EQ(get_file_attr("MISSING"), -1);
  EXPECT_EQ(get_file_attr("C:PLAIN.TXT"), -1);
}

// Reads a whole file through a stream of the platform; "<cannot open>" when it does not open.
std::string read_dos(const char* path) {
  std::FILE* f = open_file(path, "rb");
  if (!f) return "<cannot open>";
  std::string bytes;
  char chunk[256];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
}

// Creates a file exclusively and writes text into it; 0 when it is complete.
int create_dos(const char* path, const std::string& text) {
  std::FILE* f = open_file(path, "wbx");
  if (!f) return -1;
  std::fwrite(text.data(), 1, text.size(), f);
  return close_committed(f);
}

TEST_F(DosServicesTest, AliasesLeadToTheirLongNames) {
  write_file("IMG_20240101_123456.jpg", "camera");
  write_file("photo.webp", "phone");
  make_dir("sub");
  write_file("sub/long name here.txt", "not searched");
  ASSERT_EQ(search("*.*"), (names{".", "..", "IMG_20~1.JPG", "PHOTO~1.WEB", "sub"}));

  // Opened, read and given attributes as the long name.
  EXPECT_EQ(read_dos("IMG_20~1.JPG"), "camera");
  EXPECT_EQ(read_dos("img_20~1.jpg"), "camera");  // DOS compares without case
  EXPECT_EQ(get_file_attr("PHOTO~1.WEB"), attr_archive);
  EXPECT_EQ(set_file_attr("PHOTO~1.WEB", attr_read_only), 1);
  EXPECT_EQ(mode_of("photo.webp") & 0222, 0u);
  EXPECT_EQ(delete_file("PHOTO~1.WEB"), 0);  // read-only: refused
  EXPECT_EQ(set_file_attr("PHOTO~1.WEB", 0), 1);
  EXPECT_EQ(delete_file("PHOTO~1.WEB"), 1);
  EXPECT_FALSE(exists("photo.webp"));

  // Created exclusively: refused where the long name is; elsewhere the new
  // file takes the long name.
  EXPECT_EQ(create_dos("IMG_20~1.JPG", "x"), -1);
  EXPECT_EQ(create_dos("sub/IMG_20~1.JPG", "copy"), 0);
  EXPECT_EQ(read_file("sub/IMG_20240101_123456.jpg"), "copy");
  EXPECT_EQ(create_dos("sub\\img_20~1.jpg", "again"), -1);

  // A directory on the way is the real one of that name, even one named
  // like an alias of the search.
  make_dir("other/IMG_20~1.JPG");
  write_file("other/IMG_20~1.JPG/inside.txt", "inside");
  EXPECT_EQ(read_dos("other\\IMG_20~1.JPG\\inside.txt"), "inside");

  // A directory that was not searched: an alias among its own entries.
  EXPECT_EQ(read_dos("sub\\LONGNA~1.TXT"), "not searched");
  EXPECT_EQ(read_dos("sub\\LONGNA~2.TXT"), "<cannot open>");

  // The catalogue's alias keeps naming its file when a file of the alias's
  // own name appears; in another current directory it names nothing.
  write_file("IMG_20~1.JPG", "a newcomer");
  EXPECT_EQ(read_dos("IMG_20~1.JPG"), "camera");
  EXPECT_EQ(delete_file("IMG_20~1.JPG"), 1);
  EXPECT_FALSE(exists("IMG_20240101_123456.jpg"));
  EXPECT_EQ(read_file("IMG_20~1.JPG"), "a newcomer");
  write_file("IMG_20240101_123456.jpg", "camera");
  ASSERT_EQ(chdir((dir + "/sub").c_str()), 0);
  EXPECT_EQ(read_dos("IMG_20~1.JPG"), "copy");  // sub's own alias of its own file
  EXPECT_EQ(read_dos("PHOTO~1.WEB"), "<cannot open>");
}

TEST_F(DosServicesTest, DeletionTakesTheCataloguedEntryOnly) {
  write_file("a.pic", "twin");
  write_file("IMG_20240101_123456.jpg", "camera");
  ASSERT_EQ(search("*.*"), (names{".", "..", "IMG_20~1.JPG", "a.pic"}));
  // A.PIC is gone (or never was): its twin in other letter case stays.
  EXPECT_EQ(delete_file("A.PIC"), 0);
  EXPECT_EQ(read_file("a.pic"), "twin");
  // The long name is gone; a name differing from it only in case stays.
  ASSERT_EQ(rename((dir + "/IMG_20240101_123456.jpg").c_str(), (dir + "/img_20240101_123456.JPG").c_str()), 0);
  EXPECT_EQ(delete_file("IMG_20~1.JPG"), 0);
  EXPECT_EQ(read_file("img_20240101_123456.JPG"), "camera");
}

// A name the search handed out stands for its own entry only: once that
// entry is gone, a twin that differs from it only in letter case is never
// read, changed or deleted in its place; names the user types still find
// an entry of another case.
TEST_F(DosServicesTest, NameHandedOutNamesItsOwnEntryOnly) {
  struct twin_case {
    const char* name;
    const char* kept;      // the twin that stays (host name)
    const char* removed;   // the entry another program removes (host name)
    names listing;         // what the search hands out
    const char* handed;    // the name of the removed entry, as handed out
  };
  const twin_case cases[] = {
      {"long names: aliases", "LONGNAME_A.JPG", "longname_a.jpg", {".", "..", "LONGNA~1.JPG", "LONGNA~2.JPG"},
       "LONGNA~2.JPG"},
      {"DOS names", "B.JPG", "b.jpg", {".", "..", "B.JPG", "b.jpg"}, "b.jpg"},
  };
  for (const twin_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* n : {"LONGNAME_A.JPG", "longname_a.jpg", "B.JPG", "b.jpg"}) std::remove(n);
    write_file(c.kept, "the twin");
    write_file(c.removed, "the file shown");
    ASSERT_EQ(search("*.*"), c.listing);
    ASSERT_EQ(std::remove(c.removed), 0);
    EXPECT_EQ(read_dos(c.handed), "<cannot open>");
    EXPECT_EQ(get_file_attr(c.handed), -1);
    EXPECT_EQ(set_file_attr(c.handed, attr_read_only), 0);
    EXPECT_EQ(delete_file(c.handed), 0);
    EXPECT_EQ(read_file(c.kept), "the twin");
    EXPECT_NE(mode_of(c.kept) & 0200, 0u);
    EXPECT_EQ(search("*.*").size(), 3u);
  }

  // Names typed by the user are no names handed out: they find an entry of
  // another case when none of theirs exists.
  std::remove("B.JPG");
  write_file("CPDIR.PA", "page a");
  ASSERT_EQ(search("*.*"), (names{".", "..", "CPDIR.PA"}));
  EXPECT_EQ(read_dos("CPDIR.Pa"), "page a");
  EXPECT_EQ(read_dos("cpdir.pa"), "page a");
  EXPECT_EQ(get_file_attr("CPDIR.Pa"), attr_archive);
}

TEST_F(DosServicesTest, OnlyRegularFilesAndDirectoriesAreFound) {
  write_file("FILE.PIC", "x");
  make_dir("DIR.PIC");
  ASSERT_EQ(mkfifo((dir + "/FIFO.PIC").c_str(), 0644), 0);
  ASSERT_EQ(symlink("FILE.PIC", (dir + "/LINK.PIC").c_str()), 0);
  ASSERT_EQ(symlink("DIR.PIC", (dir + "/TODIR.PIC").c_str()), 0);
  ASSERT_EQ(symlink("GONE.PIC", (dir + "/DANGLE.PIC").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir + "/NULL.PIC").c_str()), 0);
  EXPECT_EQ(search("*.PIC"), (names{"DIR.PIC", "FILE.PIC", "LINK.PIC", "TODIR.PIC"}));
  EXPECT_EQ(found_attr("TODIR.PIC"), attr_directory);
  EXPECT_EQ(found_attr("LINK.PIC"), attr_archive);
}

}  // namespace
}  // namespace tov
