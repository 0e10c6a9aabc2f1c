// Libraries opened while the program runs, by their sonames, and their
// functions found by name.
#pragma once

namespace tov::machine {

// Opens the library of soname, its own dependencies with it, every symbol
// resolved now and none of them shared with other libraries; it stays open
// until the process ends. Returns nullptr when it cannot be opened.
void* open_shared_library(const char* soname);

// The address of the function name in library, or nullptr.
void* shared_library_function(void* library, const char* name);

}  // namespace tov::machine
