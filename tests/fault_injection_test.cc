// Injected file faults: the n-th call of a kind fails, and TOV_FAULTS arms them for a run.
#include <cerrno>
#include <cstdlib>

#include "machine/host/fault_injection.h"
#include "tests/support/file_layer_fixture.h"

namespace tov {
namespace {

using testing::FileLayerTest;

TEST_F(FileLayerTest, LaterFaultLetsEarlierCallsSucceed) {
  machine::inject_fault("write", 2, EIO);
  EXPECT_EQ(write_through("A.DAT", "wb", "first"), 0);
  EXPECT_EQ(write_through("B.DAT", "wb", "second"), 1);
  EXPECT_EQ(write_through("C.DAT", "wb", "third"), 0);
  EXPECT_EQ(read_file("A.DAT"), "first");
  EXPECT_EQ(read_file("C.DAT"), "third");
}

TEST_F(FileLayerTest, FaultsFromTheEnvironment) {
  setenv("TOV_FAULTS", "write:1:EIO,bogus,fsync:2:5", 1);
  machine::load_faults_from_environment();
  unsetenv("TOV_FAULTS");
  EXPECT_EQ(write_through("A.DAT", "wb", "a"), 1);  // first write fails
  EXPECT_EQ(write_through("B.DAT", "wb", "b"), 1);  // second fsync (its file) fails
  EXPECT_EQ(write_through("C.DAT", "wb", "c"), 0);
}

}  // namespace
}  // namespace tov
