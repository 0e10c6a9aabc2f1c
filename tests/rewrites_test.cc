// Whole-file rewrites: the old file replaced only when the new one is complete, no leftovers.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "machine/system/fault_injection.h"
#include "platform/dos_files.h"
#include "tests/support/file_layer_fixture.h"
#include "tests/support/temporary_names.h"

namespace tov {
namespace {

using RewritesTest = testing::FileLayerTest;

TEST_F(RewritesTest, ReplacementSwapsWholeFile) {
  write_file("CPDIR.P0", "old\r\n");
  std::FILE* f = open_rewrite("cpdir.p0");
  ASSERT_NE(f, nullptr);
  std::fputs("new 1\nnew 2\n", f);
  EXPECT_EQ(read_file("CPDIR.P0"), "old\r\n");  // untouched until committed
  EXPECT_EQ(finish_rewrite(f), 0);
  EXPECT_EQ(read_file("CPDIR.P0"), "new 1\r\nnew 2\r\n");
  EXPECT_EQ(listing(), "CPDIR.P0 ");
}

TEST_F(RewritesTest, ReplacementCreatesAMissingFile) {
  std::FILE* f = open_rewrite("TOV_CNF.dat");
  ASSERT_NE(f, nullptr);
  std::fputs("0010", f);
  EXPECT_EQ(finish_rewrite(f), 0);
  EXPECT_EQ(read_file("TOV_CNF.dat"), "0010");
}

TEST_F(RewritesTest, FailedReplacementKeepsTheOldFile) {
  const char* kinds[] = {"write", "fsync", "close", "rename"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    write_file("CPDIR.P0", "old line\r\n");
    std::FILE* f = open_rewrite("CPDIR.P0");
    ASSERT_NE(f, nullptr);
    std::fputs(std::string(10000, 'n').c_str(), f);
    machine::inject_fault(kind, 1, ENOSPC);
    EXPECT_EQ(finish_rewrite(f), 1);
    machine::clear_faults();
    EXPECT_EQ(read_file("CPDIR.P0"), "old line\r\n");
    EXPECT_EQ(listing(), "CPDIR.P0 ");
  }
}

TEST_F(RewritesTest, ReplacementInAMissingDirectoryFails) {
  EXPECT_EQ(open_rewrite("NODIR\\CPDIR.P0"), nullptr);
  EXPECT_FALSE(exists("NODIR"));
}

// A replacement never committed is removed when the program ends.
TEST(RewritesExitTest, LeftoverTemporaryIsRemovedAtExit) {
  char tmpl[] = "/tmp/tov-leftover-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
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

// A save sweeps the temporary file a killed run of TOV left beside the data
// file (its process is gone) and leaves those of running processes alone.
// The save's own temporary file is a named one (a rename replaces the old
// file whole), and carries this boot, this namespace and this process.
TEST_F(RewritesTest, ReplacementSweepsTheTemporaryOfAKilledRun) {
  const std::string boot = testing::boot_id_digits();
  const uint64_t space = testing::pid_namespace_inode();
  const std::string killed = testing::temporary_name(boot, space, testing::ended_process(), 1);
  const std::string running = testing::temporary_name(boot, space, 1, 1);  // process 1 always exists
  write_file(killed, "half a save");
  write_file(running, "another run's save");
  write_file("TOV_CNF.dat", "0000");
  std::FILE* f = open_rewrite("TOV_CNF.dat");
  ASSERT_NE(f, nullptr);
  std::fputs("0010", f);
  std::fflush(f);
  const std::string own = testing::temporary_name(boot, space, getpid(), 0);
  std::vector<std::string> during = testing::temporaries_in(dir);
  ASSERT_EQ(during.size(), 2u);
  if (during[0] == running) std::swap(during[0], during[1]);
  EXPECT_EQ(during[0].substr(0, own.rfind('-') + 1), own.substr(0, own.rfind('-') + 1));
  EXPECT_EQ(during[1], running);
  EXPECT_EQ(finish_rewrite(f), 0);
  EXPECT_EQ(listing(), running + " TOV_CNF.dat ");
}

}  // namespace
}  // namespace tov
