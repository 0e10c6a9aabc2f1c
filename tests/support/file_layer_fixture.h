// Test fixture: DOS paths read and written through the file layer's streams
// on the in-memory machine; injected faults are cleared after each test.
#pragma once

#include <string>

#include "tests/support/machine_fixture.h"

namespace tov::testing {

class FileLayerTest : public MachineTest {
 protected:
  void TearDown() override;

  // The whole content of a DOS path read through a stream of the given mode
  // ("<cannot open>" when it does not open).
  std::string read_through(const char* path, const char* mode);

  // Writes text through a stream of the given mode and commits it; the
  // commit's code, or -1 when it does not open.
  int write_through(const char* path, const char* mode, const std::string& text);

  // Names in the temporary directory, sorted, each followed by a space.
  std::string listing() const;
};

}  // namespace tov::testing
