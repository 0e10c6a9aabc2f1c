// Temporary files noted in a fixed table of paths, removed at exit.
#include "machine/host/temporary_files.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tov::machine {

namespace {

constexpr int temporary_slots = 8;
constexpr int path_capacity = 4096;
char temporaries[temporary_slots][path_capacity];
bool cleanup_registered = false;

}  // namespace

void remember_temporary(const char* host_path) {
  if (!cleanup_registered) {
    std::atexit(remove_temporaries);
    cleanup_registered = true;
  }
  if (std::strlen(host_path) >= static_cast<size_t>(path_capacity)) return;
  for (auto& slot : temporaries)
    if (!slot[0]) {
      std::strcpy(slot, host_path);
      return;
    }
}

void forget_temporary(const char* host_path) {
  for (auto& slot : temporaries)
    if (slot[0] && std::strcmp(slot, host_path) == 0) slot[0] = '\0';
}

void remove_temporaries() {
  for (auto& slot : temporaries)
    if (slot[0]) {
      ::unlink(slot);  // on the way out: not counted, never failed on purpose
      slot[0] = '\0';
    }
}

}  // namespace tov::machine
