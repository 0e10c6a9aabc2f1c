// Memory shared with child programs: an anonymous shared memory file
// (memfd) sealed at its size and mapped shared, whose descriptor children
// inherit and find through an environment variable. No other user and no
// file name can reach it.
#pragma once

#include <cstddef>

namespace tov::machine {

// Maps the shared memory whose descriptor the environment variable names,
// when it is a sealed memory file of exactly size bytes; nullptr when the
// variable is unset or names no such file.
void* map_inherited_memory(const char* variable, std::size_t size);

// Creates a sealed anonymous memory file of size bytes, maps it and sets the
// environment variable to its descriptor for the children. Returns the
// mapping, or nullptr after printing a line on standard error.
void* create_shared_memory(const char* variable, std::size_t size);

// Unmaps a mapping of size bytes that map_inherited_memory gave and that is
// not to be used.
void unmap_shared_memory(void* memory, std::size_t size);

}  // namespace tov::machine
