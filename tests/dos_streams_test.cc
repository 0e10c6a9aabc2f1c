// Streams of DOS paths: DOS text modes, replacing writes, exclusive creation, committed closes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "machine/system/fault_injection.h"
#include "platform/dos_files.h"
#include "tests/support/cp932.h"
#include "tests/support/file_layer_fixture.h"
#include "tests/support/temporary_names.h"

namespace tov {
namespace {

using DosStreamsTest = testing::FileLayerTest;

// Each content is stored as raw bytes and read twice from the same file. With "r", CR LF becomes
// LF, a CR not directly before an LF stays, and the byte 1A ends the text; so "a\r\r\nb" gives
// "a\r\nb", losing just the second CR. With "rb" the stored bytes come back unchanged.
TEST_F(DosStreamsTest, TextModeReadsDosText) {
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
  // The two long cases move the line end across offset 4096: after 4095 x's the CR is byte 4095
  // and its LF byte 4096, after 4096 x's both lie beyond it. A reader working in blocks of that
  // size must still join the pair.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::utf8(c.stored.substr(0, 20)));
    write_file("T.DAT", c.stored);
    EXPECT_EQ(read_through("T.DAT", "r"), c.read);
    EXPECT_EQ(read_through("T.DAT", "rb"), c.stored);
  }
}

TEST_F(DosStreamsTest, TextModeWritesDosText) {
  ASSERT_EQ(write_through("T.DAT", "w", "line 1\nline 2\n\n"), 0);
  EXPECT_EQ(read_file("T.DAT"), "line 1\r\nline 2\r\n\r\n");
  // Nothing but line ends is the worst case for growth: 3000 bytes in, 6000 bytes out.
  const std::string long_text = std::string(3000, '\n');
  ASSERT_EQ(write_through("L.DAT", "w", long_text), 0);
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "\r\n";
  EXPECT_EQ(read_file("L.DAT"), expected);
  ASSERT_EQ(write_through("B.DAT", "wb", "a\nb\x1A\r\n"), 0);
  EXPECT_EQ(read_file("B.DAT"), "a\nb\x1A\r\n");
}

TEST_F(DosStreamsTest, WriteModeReplacesContent) {
  // The old content is longer than the new, so a write without truncation would show as "new old
  // old".
  write_file("T.DAT", "old old old");
  ASSERT_EQ(write_through("T.DAT", "wb", "new"), 0);
  EXPECT_EQ(read_file("T.DAT"), "new");
}

TEST_F(DosStreamsTest, ExclusiveCreationNeverReplaces) {
  write_file("EXIST.PIC", "keep");
  EXPECT_EQ(open_file("EXIST.PIC", "wbx"), nullptr);
  // The name is taken in any letter case; otherwise a second file differing just in case could
  // appear beside the first.
  EXPECT_EQ(open_file("exist.pic", "wbx"), nullptr);
  EXPECT_EQ(read_file("EXIST.PIC"), "keep");

  write_file("LOCKED.PIC", "secret");
  // A file that cannot be read still occupies its name. The mode is restored below so that its
  // content can be compared.
  ASSERT_EQ(chmod((dir + "/LOCKED.PIC").c_str(), 0), 0);
  EXPECT_EQ(open_file("LOCKED.PIC", "wbx"), nullptr);
  ASSERT_EQ(chmod((dir + "/LOCKED.PIC").c_str(), 0600), 0);
  EXPECT_EQ(read_file("LOCKED.PIC"), "secret");

  // The link dangles: following it would create TARGET, so the link itself has to count as an
  // existing name.
  ASSERT_EQ(symlink((dir + "/TARGET").c_str(), (dir + "/LINK.PIC").c_str()), 0);
  EXPECT_EQ(open_file("LINK.PIC", "wbx"), nullptr);
  EXPECT_FALSE(exists("TARGET"));

  ASSERT_EQ(write_through("FRESH.PIC", "wbx", "made"), 0);
  EXPECT_EQ(read_file("FRESH.PIC"), "made");
}

TEST_F(DosStreamsTest, InjectedFaultsFailTheCommit) {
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
    // Set after the file is open, so that the counting starts with the calls of the write and the
    // commit; "open" 1 is then not the opening of OUT.DAT.
    machine::inject_fault(c.kind, c.nth, EIO);
    // The result is not checked here, because the failure has to be reported by close_committed.
    std::fwrite("data", 1, 4, f);
    EXPECT_EQ(close_committed(f), 1);
  }
}

TEST_F(DosStreamsTest, FailedReadIsAnError) {
  write_file("A.DAT", "abc");
  std::FILE* f = open_file("A.DAT", "rb");
  ASSERT_NE(f, nullptr);
  machine::inject_fault("read", 1, EIO);
  char buffer[16];
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 0u);
  // A count of 0 alone could also mean an empty file; the error flag tells the two apart.
  EXPECT_TRUE(std::ferror(f));
  std::fclose(f);
}

TEST_F(DosStreamsTest, ExclusiveCreationNamesTheFileOnlyWhenCommitted) {
  // Where the file system has unnamed files, nothing of the new file has a
  // name until it is committed; elsewhere only a temporary file of this run.
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    // The first round leaves NEW.PIC behind, and exclusive creation would refuse it in the second.
    std::remove("NEW.PIC");
    machine::clear_faults();
    // Reports unnamed files as unsupported, which forces the named temporary file on any file
    // system.
    if (!unnamed) machine::inject_fault("tmpfile", 1, EOPNOTSUPP);
    std::FILE* f = open_file("NEW.PIC", "wbx");
    ASSERT_NE(f, nullptr);
    std::fwrite("made", 1, 4, f);
    // Pushes the bytes out of the stream's buffer, so the checks below see a file already written
    // to but not yet committed.
    std::fflush(f);
    EXPECT_FALSE(exists("NEW.PIC"));
    const std::string during = listing();
    if (unnamed) {
      EXPECT_EQ(during, "");
    } else {
      const std::string own = testing::temporary_name(testing::boot_id_digits(), testing::pid_namespace_inode(),
                                                      getpid(), 0);
      // Compared up to the last dash, so the part of the name after it may differ.
      EXPECT_EQ(during.substr(0, own.rfind('-') + 1), own.substr(0, own.rfind('-') + 1)) << during;
    }
    EXPECT_EQ(close_committed(f), 0);
    EXPECT_EQ(listing(), "NEW.PIC ");
    EXPECT_EQ(read_file("NEW.PIC"), "made");

    // Closed without being committed: neither the name nor a temporary file stays.
    if (!unnamed) machine::inject_fault("tmpfile", 1, EOPNOTSUPP);
    f = open_file("GIVEN.UP", "wbx");
    ASSERT_NE(f, nullptr);
    std::fwrite("part", 1, 4, f);
    std::fflush(f);
    EXPECT_EQ(listing().find("GIVEN.UP"), std::string::npos);
    std::fclose(f);
    EXPECT_EQ(listing(), "NEW.PIC ");
  }
}

TEST_F(DosStreamsTest, OnlyRegularFilesOpen) {
  make_dir("DIR.DAT");
  ASSERT_EQ(mkfifo((dir + "/FIFO.DAT").c_str(), 0644), 0);  // no other end: would block
  for (const char* path : {"DIR.DAT", "FIFO.DAT", "/dev/null"})
    for (const char* mode : {"r", "rb", "w", "wb"}) {
      SCOPED_TRACE(std::string(path) + " " + mode);
      std::FILE* f = open_file(path, mode);
      EXPECT_EQ(f, nullptr);
      // Reached just when the expectation above has failed; it keeps the stream from staying open
      // through the remaining combinations.
      if (f) std::fclose(f);
    }
  EXPECT_TRUE(exists("DIR.DAT"));
}

}  // namespace
}  // namespace tov
