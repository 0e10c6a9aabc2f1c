// The file layer: every file system call of the system.
#include "machine/file_layer.h"

namespace tov::machine {

std::FILE* open_dos_file(const char*, const char*) { return nullptr; }
int commit_and_close(std::FILE*) { return 1; }
std::FILE* open_replacement(const char*) { return nullptr; }
int commit_replacement(std::FILE*) { return 1; }
void inject_fault(const char*, int, int) {}
void clear_faults() {}

}  // namespace tov::machine
