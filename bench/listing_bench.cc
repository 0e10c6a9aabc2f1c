// The directory listing benchmark's program: in the current directory, times
// the directory search over every entry (find first, find next to the end,
// as the catalogue makes it), the look-up of an alias in a directory that was
// not searched, and the copy of a small file into the directory (its
// temporary file, the look-up of the target's name). Used by
// listing_bench.sh, which makes the directory and times the peers.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "handling/copy_file.h"
#include "machine/interrupts_and_ports.h"
#include "tests/support/test_machine.h"
#include "platform/dos_files.h"
#include "platform/register_blocks.h"

namespace {

// Runs the search "*.*" to its end; the number of entries found.
int search_all() {
  static char buffer[tov::find_buffer_size];
  tov::machine::segread(&tov::segregs);
  tov::set_find_buffer(tov::segregs.ds, buffer);
  int found = 0;
  for (int16_t more = tov::find_first("*.*"); more; more = tov::find_next()) ++found;
  return found;
}

}  // namespace

// argv[1]: rounds; argv[2]: an alias to look up in sub/ (a copy of the
// directory that is never searched). Prints one line of figures in ms.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: listing_bench ROUNDS ALIAS\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const std::string alias = std::string("sub/") + argv[2];
  tov::machine::start_test_machine();
  std::vector<double> search, lookup, copy;
  int found = 0;
  for (int i = 0; i < rounds; ++i) {
    search.push_back(tov::bench::time_ms([&] { found = search_all(); }));
    lookup.push_back(tov::bench::time_ms([&] {
      if (tov::get_file_attr(alias.c_str()) == -1) std::fprintf(stderr, "listing_bench: %s not found\n", alias.c_str());
    }));
    const std::string target = "sub/COPY" + std::to_string(i) + ".PIC";
    copy.push_back(tov::bench::time_ms([&] {
      if (tov::fl_copy("SMALL.PIC", target.c_str()) != tov::copy_done) std::fprintf(stderr, "listing_bench: copy failed\n");
    }));
  }
  std::fprintf(stderr, "entries %d search_ms %.2f alias_lookup_ms %.2f copy_ms %.2f\n", found,
               tov::bench::median(search), tov::bench::median(lookup), tov::bench::median(copy));
  return 0;
}
