// The one hook through which the host draws before it waits.
#include "machine/terminal/flush_before_wait.h"

#include <cstdio>

namespace tov::machine {

namespace {

void (*flush_point_set)() = nullptr;

}  // namespace

void set_flush_before_wait(void (*flush)()) { flush_point_set = flush; }

void flush_before_wait() {
  if (flush_point_set) flush_point_set();
  else std::fflush(stdout);
}

}  // namespace tov::machine
