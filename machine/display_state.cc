// Where the display state lives: an anonymous shared memory file (memfd)
// mapped shared, whose descriptor child programs inherit through one
// environment variable, or private memory for test machines.
#include "machine/display_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tov::machine {

namespace {

display_state* state = nullptr;  // the display state in use
bool shared = false;             // state is the mapping of a memfd
bool inherited = false;          // that memfd came from the parent

// The seals that mark a display memfd: its size is fixed.
constexpr int display_seals = F_SEAL_SHRINK | F_SEAL_GROW;

// Private memory for the display state, allocated once.
display_state* private_state() {
  static display_state* memory = new (std::nothrow) display_state{};
  if (!memory) {
    std::fprintf(stderr, "tov: no memory for the display\n");
    std::exit(1);
  }
  return memory;
}

// Maps the display memfd fd; nullptr when it is not one.
display_state* map_display(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size != static_cast<off_t>(sizeof(display_state)))
    return nullptr;
  int seals = fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & display_seals) != display_seals) return nullptr;
  void* p = mmap(nullptr, sizeof(display_state), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  return static_cast<display_state*>(p);
}

// The descriptor named by the environment, or -1.
int inherited_fd() {
  const char* value = std::getenv(display_fd_variable);
  if (!value || !*value) return -1;
  char* end = nullptr;
  errno = 0;
  long fd = std::strtol(value, &end, 10);
  if (errno || *end || fd < 0 || fd > 65535) return -1;
  return static_cast<int>(fd);
}

}  // namespace

display_state& display() {
  if (!state) {
    state = private_state();
    if (state->magic != display_magic) reset_display(true);
  }
  return *state;
}

// Attaches to the parent's display or creates a shared one.
int share_display() {
  if (shared) return 0;
  int fd = inherited_fd();
  if (fd >= 0) {
    display_state* p = map_display(fd);
    if (p && p->magic == display_magic && p->version == display_version) {
      state = p;
      shared = inherited = true;
      return 0;
    }
    if (p) munmap(p, sizeof(display_state));
  }
  fd = memfd_create("tov-display", MFD_ALLOW_SEALING);
  if (fd < 0) {
    std::fprintf(stderr, "tov: cannot create the display memory: %s\n", std::strerror(errno));
    return 1;
  }
  if (ftruncate(fd, sizeof(display_state)) != 0 || fcntl(fd, F_ADD_SEALS, display_seals) != 0) {
    std::fprintf(stderr, "tov: cannot size the display memory: %s\n", std::strerror(errno));
    close(fd);
    return 1;
  }
  display_state* p = map_display(fd);
  if (!p) {
    std::fprintf(stderr, "tov: cannot map the display memory: %s\n", std::strerror(errno));
    close(fd);
    return 1;
  }
  // Whatever was shown in private memory so far carries over.
  if (state) std::memcpy(static_cast<void*>(p), state, sizeof(display_state));
  state = p;
  shared = true;
  if (state->magic != display_magic) reset_display(true);
  char value[16];
  std::snprintf(value, sizeof value, "%d", fd);
  setenv(display_fd_variable, value, 1);
  return 0;
}

bool display_inherited() { return inherited; }

void use_private_display() {
  state = private_state();
  shared = inherited = false;
}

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
}

}  // namespace tov::machine
