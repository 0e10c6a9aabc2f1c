// The file system calls of the machine: interrupted calls are made again.
#include <cerrno>

#include "machine/system/fault_injection.h"
#include "tests/support/file_layer_fixture.h"

namespace tov {
namespace {

using FileCallsTest = testing::FileLayerTest;

TEST_F(FileCallsTest, InterruptedCallsAreRetried) {
  machine::inject_fault("write", 1, EINTR);
  machine::inject_fault("read", 1, EINTR);
  machine::inject_fault("open", 1, EINTR);
  machine::inject_fault("fsync", 1, EINTR);
  EXPECT_EQ(write_through("A.DAT", "w", "x\n"), 0);
  EXPECT_EQ(read_through("A.DAT", "r"), "x\n");
}

}  // namespace
}  // namespace tov
