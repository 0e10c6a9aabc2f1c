// The display state in memory shared with child programs: a child attaches
// to its parent's when the environment names a shared memory file of the
// display's size and magic; otherwise one is made and what was shown so far
// carries over into it.
#include "machine/display_sharing.h"

#include <cstddef>
#include <cstring>

#include "machine/pc98/display_state.h"
#include "machine/system/shared_memory.h"

namespace tov::machine {

namespace {

bool shared = false;     // the display state is the mapping of a memfd
bool inherited = false;  // that memfd came from the parent

}  // namespace

// Attaches to the parent's display or creates a shared one.
int share_display() {
  if (shared) return 0;
  void* parent = map_inherited_memory(display_fd_variable, sizeof(display_state));
  if (parent) {
    auto* p = static_cast<display_state*>(parent);
    if (p->magic == display_magic && p->version == display_version) {
      attach_display(p);
      shared = inherited = true;
      return 0;
    }
    unmap_shared_memory(parent, sizeof(display_state));
  }
  auto* p = static_cast<display_state*>(create_shared_memory(display_fd_variable, sizeof(display_state)));
  if (!p) return 1;
  // Whatever was shown in private memory so far carries over; the
  // full-colour layer (three quarters of the record) only where it holds a
  // picture, so that a start does not touch its pages for nothing.
  const display_state& own = display();
  const size_t carried = own.full_colour_planes ? sizeof(display_state) : offsetof(display_state, full_colour);
  std::memcpy(static_cast<void*>(p), &own, carried);
  attach_display(p);
  shared = true;
  if (p->magic != display_magic) reset_display(true);
  return 0;
}

bool display_inherited() { return inherited; }

void stop_sharing_display() {
  use_private_display();
  shared = inherited = false;
}

}  // namespace tov::machine
