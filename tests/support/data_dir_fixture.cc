// The in-memory machine with its temporary directory as the data directory.
#include "tests/support/data_dir_fixture.h"

#include <cstdio>

#include "machine/dos/dos_streams.h"
#include "machine/system/fault_injection.h"
#include "shared/shared_values.h"

namespace tov::testing {

void DataDirTest::SetUp() {
  MachineTest::SetUp();
  std::snprintf(base_dir, sizeof base_dir, "%s/", dir.c_str());
}

void DataDirTest::TearDown() {
  machine::clear_faults();
  MachineTest::TearDown();
}

}  // namespace tov::testing
