// Test fixture: the in-memory machine with its temporary directory as the
// data directory (base_dir ends with a separator), and any injected file
// faults cleared after each test.
#pragma once

#include "tests/support/machine_fixture.h"

namespace tov::testing {

class DataDirTest : public MachineTest {
 protected:
  // The machine, then base_dir set to the temporary directory.
  void SetUp() override;
  // Clears the injected faults, then the machine and its directory.
  void TearDown() override;
};

}  // namespace tov::testing
