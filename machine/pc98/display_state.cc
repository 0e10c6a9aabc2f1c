// The display state in use: private memory of this process, or the shared
// record the host attached.
#include "machine/pc98/display_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tov::machine {

namespace {

display_state* state = nullptr;  // the display state in use

// Private memory for the display state, allocated once.
display_state* private_state() {
  static display_state* memory = new (std::nothrow) display_state{};
  if (!memory) {
    std::fprintf(stderr, "tov: no memory for the display\n");
    std::exit(1);
  }
  return memory;
}

}  // namespace

display_state& display() {
  if (!state) {
    state = private_state();
    if (state->magic != display_magic) reset_display(true);
  }
  return *state;
}

void use_private_display() { state = private_state(); }

void attach_display(display_state* shared) { state = shared; }

void reset_display(bool sixteen_colours) {
  if (!state) state = private_state();
  display_state& d = *state;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.magic = display_magic;
  d.version = display_version;
  for (int i = 0; i < text_cells; ++i) d.text_attrs[i] = attr_normal;
  d.cursor_visible = 1;
  d.current_attr = attr_normal;
  d.function_line_visible = 1;
  d.text_display_on = 1;
  d.sixteen_colours = sixteen_colours ? 1 : 0;
  d.text_generation = 1;
  d.graphics_generation = 1;
  d.planes_generation = 1;
}

}  // namespace tov::machine
