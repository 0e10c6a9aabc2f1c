// The full-colour layer in the display state, tied to the generation of the
// shown planes.
#include "machine/pc98/full_colour_layer.h"

#include <cstring>

#include "machine/pc98/display_state.h"

namespace tov::machine {

void leave_full_colour(const uint8_t* rgb) {
  display_state& d = display();
  std::memcpy(d.full_colour, rgb, sizeof d.full_colour);
  d.full_colour_planes = d.planes_generation;
  ++d.graphics_generation;  // what is shown changed, though the planes did not
}

void drop_full_colour() {
  display_state& d = display();
  if (d.full_colour_planes == 0) return;
  d.full_colour_planes = 0;
  ++d.graphics_generation;
}

const uint8_t* shown_full_colour() {
  const display_state& d = display();
  if (d.full_colour_planes == 0 || d.full_colour_planes != d.planes_generation) return nullptr;
  return &d.full_colour[0][0][0];
}

}  // namespace tov::machine
