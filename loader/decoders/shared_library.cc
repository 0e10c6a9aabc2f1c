// The loader's only calls on the dynamic linker: opening a library by its
// soname and finding its functions.
#include "loader/decoders/shared_library.h"

#include <dlfcn.h>

namespace tov::loader {

void* open_shared_library(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* shared_library_function(void* library, const char* name) { return dlsym(library, name); }

}  // namespace tov::loader
