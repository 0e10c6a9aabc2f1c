// The display state in an anonymous shared memory file (memfd), sealed at
// its size, mapped shared; child programs find its descriptor in the
// environment and check the seals, size and magic before they attach.
#include "machine/host/display_sharing.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/pc98/display_state.h"

namespace tov::machine {

namespace {

bool shared = false;     // the display state is the mapping of a memfd
bool inherited = false;  // that memfd came from the parent

// The seals that mark a display memfd: its size is fixed.
constexpr int display_seals = F_SEAL_SHRINK | F_SEAL_GROW;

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

// Attaches to the parent's display or creates a shared one.
int share_display() {
  if (shared) return 0;
  int fd = inherited_fd();
  if (fd >= 0) {
    display_state* p = map_display(fd);
    if (p && p->magic == display_magic && p->version == display_version) {
      attach_display(p);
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
  std::memcpy(static_cast<void*>(p), &display(), sizeof(display_state));
  attach_display(p);
  shared = true;
  if (p->magic != display_magic) reset_display(true);
  char value[16];
  std::snprintf(value, sizeof value, "%d", fd);
  setenv(display_fd_variable, value, 1);
  return 0;
}

bool display_inherited() { return inherited; }

void stop_sharing_display() {
  use_private_display();
  shared = inherited = false;
}

}  // namespace tov::machine
