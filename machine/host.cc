// Machine start and end, and the seams for tests.
#include "machine/host.h"

#include "machine/display_state.h"

namespace tov::machine {

namespace {
display_state* state;
}

display_state& display() {
  if (!state) state = new display_state{};
  return *state;
}

int start_machine(const machine_options&) { return 0; }
bool terminal_mode() { return false; }
void flush_point() {}
void start_test_machine(const machine_options&) {}
void feed_keys(std::string_view) {}
void capture_begin() {}
std::string capture_end() { return {}; }

}  // namespace tov::machine
