// The machine's flush point as the host's own waits reach it: before the
// input is waited for, and before the terminal is handed to a child program,
// what was printed must be drawn. The machine's start sets the flush point
// here; the host calls it without depending on the presenter.
#pragma once

namespace tov::machine {

// Sets what flush_before_wait calls (the machine's flush point).
void set_flush_before_wait(void (*flush)());

// Calls the flush point that was set; until one is set, flushes standard
// output.
void flush_before_wait();

}  // namespace tov::machine
