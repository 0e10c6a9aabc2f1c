// The copy benchmark's program: copies one file with the system's own copy
// (blocks of 1024 bytes, exclusive creation, flushed to disk) and exits with
// the copy's result. Used by copy_bench.sh.
#include <cstdio>

#include "handling/copy_file.h"
#include "machine/machine_start.h"

// Copies argv[1] to argv[2]; the progress line goes to standard output.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: copy_bench SOURCE TARGET\n");
    return 2;
  }
  if (tov::machine::start_machine() != 0) return 2;
  return tov::fl_copy(argv[1], argv[2]);
}
