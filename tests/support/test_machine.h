// The machine built in memory as the tests, benchmarks and fuzz targets use
// it: keys fed as a terminal would deliver them, and what is printed
// collected between two calls.
#pragma once

#include <string>
#include <string_view>

#include "machine/machine_start.h"

namespace tov::machine {

// A fresh machine in memory. Printed bytes go to standard output (so the
// test runner's report is seen) except while a capture is open.
void start_test_machine(const machine_options& options = {});

// Bytes that a terminal (or a pipe) would deliver, appended to the
// keyboard's input. When they are used up, a key read ends the run as end
// of input does.
void feed_keys(std::string_view host_bytes);

// From capture_begin to capture_end, the bytes printed to standard output
// are collected (and still interpreted by the console driver); capture_end
// returns them.
void capture_begin();
std::string capture_end();

}  // namespace tov::machine
