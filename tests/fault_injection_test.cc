// Injected file faults: the n-th call of a kind fails, and TOV_FAULTS arms them for a run.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "machine/system/fault_injection.h"
#include "tests/support/cp932.h"
#include "tests/support/file_layer_fixture.h"
#include "tests/support/run_program.h"

namespace tov {
namespace {

using FaultInjectionTest = testing::FileLayerTest;

TEST_F(FaultInjectionTest, LaterFaultLetsEarlierCallsSucceed) {
  machine::inject_fault("write", 2, EIO);
  EXPECT_EQ(write_through("A.DAT", "wb", "first"), 0);
  EXPECT_EQ(write_through("B.DAT", "wb", "second"), 1);
  EXPECT_EQ(write_through("C.DAT", "wb", "third"), 0);
  EXPECT_EQ(read_file("A.DAT"), "first");
  EXPECT_EQ(read_file("C.DAT"), "third");
}

// Calls made inside a scope count as the scope's kinds: a fault of the plain
// kind is neither taken nor counted by them, and one of the scoped kind
// fires only inside; scopes give way to the outer one when they end.
TEST_F(FaultInjectionTest, ScopedCallsCountApartFromThePlainKind) {
  machine::inject_fault("write", 1, EIO);
  machine::inject_fault("journal.write", 2, ENOSPC);
  {
    machine::fault_scope journal("journal");
    EXPECT_EQ(write_through("J1.DAT", "wb", "a"), 0);
    {
      machine::fault_scope trash("trash");
      EXPECT_EQ(write_through("T1.DAT", "wb", "b"), 0);  // "trash.write": nothing armed
    }
    EXPECT_EQ(write_through("J2.DAT", "wb", "c"), 1);  // the second "journal.write"
  }
  EXPECT_EQ(write_through("P1.DAT", "wb", "d"), 1);  // the first plain write
  EXPECT_EQ(write_through("P2.DAT", "wb", "e"), 0);
  setenv("TOV_FAULTS", "trash.rename:1:EXDEV", 1);
  machine::load_faults_from_environment();
  unsetenv("TOV_FAULTS");
  machine::fault_scope trash("trash");
  EXPECT_EQ(machine::fault_fires("rename"), machine::fault_switch_built());
}

// TOV_FAULTS arms faults in a test build only; any other build ignores it.
TEST_F(FaultInjectionTest, FaultsFromTheEnvironment) {
  setenv("TOV_FAULTS", "write:1:EIO,bogus,fsync:2:5", 1);
  machine::load_faults_from_environment();
  unsetenv("TOV_FAULTS");
  const bool armed = machine::fault_switch_built();
  EXPECT_EQ(write_through("A.DAT", "wb", "a"), armed ? 1 : 0);  // first write fails
  EXPECT_EQ(write_through("B.DAT", "wb", "b"), armed ? 1 : 0);  // second fsync (its file) fails
  EXPECT_EQ(write_through("C.DAT", "wb", "c"), 0);
}

// The same for the built program: its first open, that of gload.dat, fails
// as armed in a test build; elsewhere the run goes on as if nothing was set.
TEST_F(FaultInjectionTest, FaultsFromTheEnvironmentReachAWholeRunOfATestBuildOnly) {
  make_dir("data");
  make_dir("files");
  write_file("data/gload.dat", "PIC;/bin/true\n");
  write_file("data/TOV_CNF.dat", "0000");
  write_file("data/CPDIR.P0", "out/\n");
  const testing::program_result r = testing::run_program(
      {testing::tov_binary(), dir + "/data/"}, "6", dir + "/files", {"TOV_FAULTS=open:1:EIO"});
  if (machine::fault_switch_built()) {
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, testing::cp932("ファイルが読み込めません！ [File 01]\n"));
  } else {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(testing::cp932("ごくろうさまでした。")), std::string::npos);
  }
}

}  // namespace
}  // namespace tov
