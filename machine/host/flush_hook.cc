// The one hook through which the host draws before it waits.
#include "machine/host/flush_hook.h"

#include <cstdio>

namespace tov::machine {

namespace {

void (*flush_point_set)() = nullptr;

}  // namespace

void set_flush_hook(void (*flush)()) { flush_point_set = flush; }

void flush_hook() {
  if (flush_point_set) flush_point_set();
  else std::fflush(stdout);
}

}  // namespace tov::machine
