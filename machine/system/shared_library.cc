// The only calls on the dynamic linker: opening a library by its soname and
// finding its functions.
#include "machine/system/shared_library.h"

#include <dlfcn.h>

namespace tov::machine {

void* open_shared_library(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* shared_library_function(void* library, const char* name) { return dlsym(library, name); }

}  // namespace tov::machine
