// The loader test fixture.
#include "tests/support/loader_fixture.h"

#include "loader/colours/planes.h"
#include "loader/colours/quantise.h"
#include "loader/machine_output.h"
#include "machine/pc98/graphics_hardware.h"

namespace tov::testing {

using namespace tov::loader;

// One set for all tests: each successful show overwrites the three records.
fitted_picture fitted;
indexed_picture indexed;
picture_planes planes;

int LoaderTest::show(const std::string& path) {
  // Every failure becomes load_failed and returns before anything is drawn, so the machine's
  // screen stays as it was.
  if (load_picture(path.c_str(), fitted, report, reason) != load_ok) return load_failed;
  // Read from the machine at each call, so a rebuild with other options must come before show.
  bool sixteen = machine_has_sixteen_colours();
  quantise_picture(fitted, sixteen ? 16 : 8, indexed);
  split_planes(indexed, planes);
  show_on_machine(indexed, planes, sixteen);
  return load_ok;
}

uint16_t LoaderTest::seen(int x, int y) { return machine::colour_levels(machine::pixel_colour(x, y)); }

}  // namespace tov::testing
