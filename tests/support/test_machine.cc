// The test machine: a machine in memory whose printed bytes are collected
// while a capture is open.
#include "tests/support/test_machine.h"

#include <cstdio>

#include "machine/system/write_whole.h"
#include "machine/terminal/terminal_input.h"

namespace tov::machine {

namespace {

bool capturing = false;  // a capture is open
std::string captured;    // bytes printed while it is

// Where the machine's printed bytes go.
void printed(std::string_view bytes) {
  if (capturing) captured.append(bytes);
  else write_whole(1, bytes);
}

}  // namespace

void start_test_machine(const machine_options& options) {
  capturing = false;
  captured.clear();
  start_machine_in_memory(options, printed);
}

void feed_keys(std::string_view host_bytes) { keyboard_feed(host_bytes); }

void capture_begin() {
  std::fflush(stdout);
  captured.clear();
  capturing = true;
}

std::string capture_end() {
  std::fflush(stdout);
  capturing = false;
  std::string bytes;
  bytes.swap(captured);
  return bytes;
}

}  // namespace tov::machine
