// Anonymous shared memory files (memfd), sealed at their size, mapped
// shared; child programs find the descriptor in the environment and check
// the seals and the size before they map it.
#include "machine/system/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tov::machine {

namespace {

// The seals that mark a shared memory file: its size is fixed.
constexpr int memory_seals = F_SEAL_SHRINK | F_SEAL_GROW;

// Maps the memory file fd of size bytes; nullptr when it is not one.
void* map_memory(int fd, std::size_t size) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(size))
    return nullptr;
  int seals = fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & memory_seals) != memory_seals) return nullptr;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// The descriptor named by the environment variable, or -1.
int inherited_fd(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return -1;
  char* end = nullptr;
  errno = 0;
  long fd = std::strtol(value, &end, 10);
  if (errno || *end || fd < 0 || fd > 65535) return -1;
  return static_cast<int>(fd);
}

}  // namespace

void* map_inherited_memory(const char* variable, std::size_t size) {
  int fd = inherited_fd(variable);
  return fd < 0 ? nullptr : map_memory(fd, size);
}

void* create_shared_memory(const char* variable, std::size_t size) {
  int fd = memfd_create("tov-display", MFD_ALLOW_SEALING);
  if (fd < 0) {
    std::fprintf(stderr, "tov: cannot create the display memory: %s\n", std::strerror(errno));
    return nullptr;
  }
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 || fcntl(fd, F_ADD_SEALS, memory_seals) != 0) {
    std::fprintf(stderr, "tov: cannot size the display memory: %s\n", std::strerror(errno));
    close(fd);
    return nullptr;
  }
  void* p = map_memory(fd, size);
  if (!p) {
    std::fprintf(stderr, "tov: cannot map the display memory: %s\n", std::strerror(errno));
    close(fd);
    return nullptr;
  }
  char value[16];
  std::snprintf(value, sizeof value, "%d", fd);
  setenv(variable, value, 1);
  return p;
}

void unmap_shared_memory(void* memory, std::size_t size) { munmap(memory, size); }

}  // namespace tov::machine
