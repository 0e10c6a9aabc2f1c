// Test fixture: a picture file taken through the loader's stages as tovload
// takes it, and left on the in-memory machine's graphics screen.
#pragma once

#include <cstdint>
#include <string>

#include "loader/decoders/decode.h"
#include "loader/picture/picture.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {

// The stages' records (large: kept out of the stack).
extern loader::fitted_picture fitted;
extern loader::indexed_picture indexed;
extern loader::picture_planes planes;

class LoaderTest : public MachineTest {
 protected:
  // Loads path as tovload does and leaves it on the test machine. Returns
  // the load's code; the reason and report stay for the test to read.
  int show(const std::string& path);

  // The palette levels that the pixel at x, y shows.
  static uint16_t seen(int x, int y);

  loader::decode_report report;
  char reason[loader::reason_bytes] = {};
};

}  // namespace tov::testing
