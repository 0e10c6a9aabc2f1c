// The file layer: DOS paths on the host, DOS text translation, exclusive
// creation, committed closes, whole-file replacement and injected faults.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/dos/dos_streams.h"
#include "machine/host/fault_injection.h"
#include "platform/dos_files.h"
#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"

namespace tov {
namespace {

// Exercises the file layer from both sides: a DOS path goes in through open_file or open_rewrite,
// standard C calls move the bytes, and close_committed or finish_rewrite reports 0 for success or
// 1 for failure. Results are then checked under their host names with the fixture's own helpers,
// so a fault in path lookup or text translation cannot hide itself. Injected faults are shared by
// the whole process and count calls by kind, so the point where a test arms one decides which call
// fails. The exit test stands outside the fixture because its stream has to be abandoned in a
// process that really ends.
class FileLayerTest : public testing::MachineTest {
 protected:
  void TearDown() override {
    // Before the base class cleans up, so that a fault armed but never reached cannot strike there
    // or in the next test.
    machine::clear_faults();
    MachineTest::TearDown();
  }

  // The whole content of a DOS path read through a stream of the given mode.
  std::string read_through(const char* path, const char* mode) {
    std::FILE* f = open_file(path, mode);
    // A marker rather than an empty string, which is what an empty file gives.
    if (!f) return "<cannot open>";
    std::string text;
    // An int, because a byte FF kept in a char could compare equal to EOF and end the loop early.
    int c;
    while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
    std::fclose(f);
    return text;
  }

  // Writes text through a stream of the given mode and commits it.
  int write_through(const char* path, const char* mode, const std::string& text) {
    std::FILE* f = open_file(path, mode);
    // -1 keeps a failed open apart from a failed commit, which is 1.
    if (!f) return -1;
    // The count is not checked: the stream buffers, and a failed write must show in the result of
    // the commit.
    std::fwrite(text.data(), 1, text.size(), f);
    return close_committed(f);
  }

  // Names in the temporary directory, sorted.
  std::string listing() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    std::string all;
    for (auto& n : names) all += n + " ";
    return all;
  }
};

TEST_F(FileLayerTest, DosPathsReachHostFiles) {
  make_dir("Data/Pages");
  write_file("Data/Pages/CPDIR.P0", "page");
  write_file("写真/画像.TXT", "");  // make the directory first
  make_dir("写真");
  write_file("写真/画像.TXT", "cp932 name");
  // 5C is also the backslash, so splitting the path byte by byte would cut this name in two.
  write_file("ソフト", "trail byte 5C");  // ソ is 83 5C in CP932
  // Separators may be mixed or doubled and case is ignored in directories and file name alike. An
  // absolute host path works, but a drive letter, a missing file and an empty path all fail to
  // open.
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

TEST_F(FileLayerTest, ExactNameWinsOverOtherCase) {
  // The two names can only stand side by side on a host file system that tells case apart.
  write_file("cpdir.pa", "lower");
  write_file("CPDIR.PA", "upper");
  EXPECT_EQ(read_through("cpdir.pa", "rb"), "lower");
  EXPECT_EQ(read_through("CPDIR.PA", "rb"), "upper");
  // No exact match here, so the order decides: C is 43 and c is 63.
  EXPECT_EQ(read_through("CPDIR.Pa", "rb"), "upper");  // first in byte order
}

TEST_F(FileLayerTest, NewFilesKeepTheGivenNameInAFoundDirectory) {
  make_dir("Dest");
  ASSERT_EQ(write_through("DEST\\New.Txt", "wb", "x"), 0);
  EXPECT_EQ(read_file("Dest/New.Txt"), "x");
  ASSERT_EQ(write_through(testing::cp932("DEST\\日本.txt").c_str(), "wb", "j"), 0);
  EXPECT_EQ(read_file("Dest/日本.txt"), "j");
}

TEST_F(FileLayerTest, TextModeReadsDosText) {
  // Only a CR directly before LF is dropped, and 1A ends the text. With 4095 x's the CR is at
  // offset 4095 and the LF at 4096, so the pair straddles a 4096-byte boundary. The literal is
  // split after \x1A because the a of "after" would be read as another hex digit.
  struct {
    std::string stored;
    std::string read;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb", "a\nb"},
      {"a\rb\r", "a\rb\r"},
      {"a\r\r\nb", "a\r\nb"},
      {"one\r\n\x1A" "after", "one\n"},
      {"\x1A", ""},
      {"x\r", "x\r"},
      {std::string(4095, 'x') + "\r\n" + "y", std::string(4095, 'x') + "\ny"},
      {std::string(4096, 'x') + "\r\n" + "y", std::string(4096, 'x') + "\ny"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::utf8(c.stored.substr(0, 20)));
    write_file("T.DAT", c.stored);
    EXPECT_EQ(read_through("T.DAT", "r"), c.read);
    EXPECT_EQ(read_through("T.DAT", "rb"), c.stored);
  }
}

TEST_F(FileLayerTest, TextModeWritesDosText) {
  ASSERT_EQ(write_through("T.DAT", "w", "line 1\nline 2\n\n"), 0);
  EXPECT_EQ(read_file("T.DAT"), "line 1\r\nline 2\r\n\r\n");
  // 3000 bytes grow to 6000, so the translated text passes 4096 bytes though the original does
  // not.
  const std::string long_text = std::string(3000, '\n');
  ASSERT_EQ(write_through("L.DAT", "w", long_text), 0);
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "\r\n";
  EXPECT_EQ(read_file("L.DAT"), expected);
  ASSERT_EQ(write_through("B.DAT", "wb", "a\nb\x1A\r\n"), 0);
  EXPECT_EQ(read_file("B.DAT"), "a\nb\x1A\r\n");
}

TEST_F(FileLayerTest, WriteModeReplacesContent) {
  write_file("T.DAT", "old old old");
  ASSERT_EQ(write_through("T.DAT", "wb", "new"), 0);
  EXPECT_EQ(read_file("T.DAT"), "new");
}

TEST_F(FileLayerTest, ExclusiveCreationNeverReplaces) {
  write_file("EXIST.PIC", "keep");
  EXPECT_EQ(open_file("EXIST.PIC", "wbx"), nullptr);
  // The host alone would see a new name here; the check has to ignore case as lookup does.
  EXPECT_EQ(open_file("exist.pic", "wbx"), nullptr);
  EXPECT_EQ(read_file("EXIST.PIC"), "keep");

  write_file("LOCKED.PIC", "secret");
  // Existence must be enough to refuse, even when the file cannot be opened.
  ASSERT_EQ(chmod((dir + "/LOCKED.PIC").c_str(), 0), 0);
  EXPECT_EQ(open_file("LOCKED.PIC", "wbx"), nullptr);
  ASSERT_EQ(chmod((dir + "/LOCKED.PIC").c_str(), 0600), 0);
  EXPECT_EQ(read_file("LOCKED.PIC"), "secret");

  // The link dangles: following it would create TARGET.
  ASSERT_EQ(symlink((dir + "/TARGET").c_str(), (dir + "/LINK.PIC").c_str()), 0);
  EXPECT_EQ(open_file("LINK.PIC", "wbx"), nullptr);
  EXPECT_FALSE(exists("TARGET"));

  ASSERT_EQ(write_through("FRESH.PIC", "wbx", "made"), 0);
  EXPECT_EQ(read_file("FRESH.PIC"), "made");
}

TEST_F(FileLayerTest, InjectedFaultsFailTheCommit) {
  struct {
    const char* kind;
    int nth;
  } cases[] = {
      {"write", 1}, {"fsync", 1}, {"close", 1},
      {"fsync", 2}, {"open", 1},  // the directory's sync: its open and its fsync
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.nth));
    machine::clear_faults();
    std::FILE* f = open_file("OUT.DAT", "wb");
    ASSERT_NE(f, nullptr);
    // Armed after open_file, so counting starts with the calls made by the write and the commit.
    machine::inject_fault(c.kind, c.nth, EIO);
    std::fwrite("data", 1, 4, f);
    EXPECT_EQ(close_committed(f), 1);
  }
}

TEST_F(FileLayerTest, LaterFaultLetsEarlierCallsSucceed) {
  // The count runs on across streams and a fault fires once: A makes the first write, B the
  // second, and C is untouched.
  machine::inject_fault("write", 2, EIO);
  EXPECT_EQ(write_through("A.DAT", "wb", "first"), 0);
  EXPECT_EQ(write_through("B.DAT", "wb", "second"), 1);
  EXPECT_EQ(write_through("C.DAT", "wb", "third"), 0);
  EXPECT_EQ(read_file("A.DAT"), "first");
  EXPECT_EQ(read_file("C.DAT"), "third");
}

TEST_F(FileLayerTest, InterruptedCallsAreRetried) {
  machine::inject_fault("write", 1, EINTR);
  machine::inject_fault("read", 1, EINTR);
  machine::inject_fault("open", 1, EINTR);
  machine::inject_fault("fsync", 1, EINTR);
  EXPECT_EQ(write_through("A.DAT", "w", "x\n"), 0);
  EXPECT_EQ(read_through("A.DAT", "r"), "x\n");
}

TEST_F(FileLayerTest, FailedReadIsAnError) {
  write_file("A.DAT", "abc");
  std::FILE* f = open_file("A.DAT", "rb");
  ASSERT_NE(f, nullptr);
  machine::inject_fault("read", 1, EIO);
  char buffer[16];
  // Zero alone could also mean end of file; ferror tells them apart.
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 0u);
  EXPECT_TRUE(std::ferror(f));
  std::fclose(f);
}

TEST_F(FileLayerTest, ReplacementSwapsWholeFile) {
  write_file("CPDIR.P0", "old\r\n");
  // The other case must still replace CPDIR.P0 itself; the listing below would show a second name
  // or a leftover temporary.
  std::FILE* f = open_rewrite("cpdir.p0");
  ASSERT_NE(f, nullptr);
  std::fputs("new 1\nnew 2\n", f);
  EXPECT_EQ(read_file("CPDIR.P0"), "old\r\n");  // untouched until committed
  EXPECT_EQ(finish_rewrite(f), 0);
  EXPECT_EQ(read_file("CPDIR.P0"), "new 1\r\nnew 2\r\n");
  EXPECT_EQ(listing(), "CPDIR.P0 ");
}

TEST_F(FileLayerTest, ReplacementCreatesAMissingFile) {
  std::FILE* f = open_rewrite("TOV_CNF.dat");
  ASSERT_NE(f, nullptr);
  std::fputs("0010", f);
  EXPECT_EQ(finish_rewrite(f), 0);
  EXPECT_EQ(read_file("TOV_CNF.dat"), "0010");
}

TEST_F(FileLayerTest, FailedReplacementKeepsTheOldFile) {
  const char* kinds[] = {"write", "fsync", "close", "rename"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    write_file("CPDIR.P0", "old line\r\n");
    std::FILE* f = open_rewrite("CPDIR.P0");
    ASSERT_NE(f, nullptr);
    std::fputs(std::string(10000, 'n').c_str(), f);
    // Armed after fputs, so the write case depends on text still being buffered when
    // finish_rewrite runs.
    machine::inject_fault(kind, 1, ENOSPC);
    EXPECT_EQ(finish_rewrite(f), 1);
    machine::clear_faults();
    EXPECT_EQ(read_file("CPDIR.P0"), "old line\r\n");
    EXPECT_EQ(listing(), "CPDIR.P0 ");
  }
}

TEST_F(FileLayerTest, ReplacementInAMissingDirectoryFails) {
  EXPECT_EQ(open_rewrite("NODIR\\CPDIR.P0"), nullptr);
  EXPECT_FALSE(exists("NODIR"));
}

TEST_F(FileLayerTest, FaultsFromTheEnvironment) {
  // Entries are kind:count:error, the error by name or number; the malformed one is skipped
  // without losing the one after it.
  setenv("TOV_FAULTS", "write:1:EIO,bogus,fsync:2:5", 1);
  machine::load_faults_from_environment();
  unsetenv("TOV_FAULTS");
  EXPECT_EQ(write_through("A.DAT", "wb", "a"), 1);  // first write fails
  EXPECT_EQ(write_through("B.DAT", "wb", "b"), 1);  // second fsync (its file) fails
  EXPECT_EQ(write_through("C.DAT", "wb", "c"), 0);
}

// A replacement never committed is removed when the program ends.
TEST(FileLayerExit, LeftoverTemporaryIsRemovedAtExit) {
  // A writable array, since mkdtemp fills in the X's in place.
  char tmpl[] = "/tmp/tov-leftover-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  // The body runs in a child process, so chdir does not move the other tests. std::exit runs the
  // exit handlers, which _Exit would skip; codes 3 and 4 mark a failed setup.
  EXPECT_EXIT(
      {
        if (chdir(dir.c_str()) != 0) std::_Exit(3);
        std::FILE* f = tov::open_rewrite("CPDIR.P0");
        if (!f) std::_Exit(4);
        std::fputs("partial", f);
        std::fflush(f);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tov
