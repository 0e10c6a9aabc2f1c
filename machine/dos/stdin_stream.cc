// The standard-input stream's buffer, emptied through the C library.
#include "machine/dos/stdin_stream.h"

#include <stdio_ext.h>

#include <cstdio>

namespace tov::machine {

void empty_stdin_buffer() { __fpurge(stdin); }

}  // namespace tov::machine
