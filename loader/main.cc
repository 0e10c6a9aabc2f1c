// tovload, the bundled picture loader: decodes a PNG, JPEG, GIF or BMP
// file, fits it into 640 x 400, chooses 16 of 4096 colours for it, and
// leaves it in the machine's graphics memory with the graphics display on.
// Started by TOV it attaches to TOV's display and exits; started on its own
// it is a viewer: it shows the picture on the terminal and waits for a key.
#include <cstdio>
#include <cstring>

#include "loader/colours/planes.h"
#include "loader/colours/quantise.h"
#include "loader/decoders/decode.h"
#include "loader/machine_output.h"
#include "machine/host/display_sharing.h"
#include "machine/host/terminal_input.h"
#include "machine/machine_start.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/key_queue.h"

namespace {

using namespace tov::loader;

// The stages' records, allocated once.
fitted_picture fitted;
indexed_picture indexed;
picture_planes planes;

// The usage line on standard error; exit code 2.
int usage() {
  std::fputs("usage: tovload [-w] FILE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool wait_key = false;
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-w") == 0 || std::strcmp(arg, "-W") == 0 || std::strcmp(arg, "/w") == 0 ||
        std::strcmp(arg, "/W") == 0) {
      wait_key = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr, "tovload: unknown option %s\n", arg);
      return usage();
    } else if (name) {
      std::fprintf(stderr, "tovload: one picture at a time (%s and %s)\n", name, arg);
      return usage();
    } else {
      name = arg;
    }
  }
  if (!name) return usage();

  // The picture is read before the machine starts, so that a file that
  // cannot be read leaves the terminal and the display as they were.
  char reason[reason_bytes];
  decode_report report;
  if (load_picture(name, fitted, report, reason) != load_ok) {
    std::fprintf(stderr, "tovload: %s: %s\n", name, reason);
    return 1;
  }

  if (tov::machine::start_machine() != 0) return 1;
  bool sixteen = machine_has_sixteen_colours();
  quantise_picture(fitted, sixteen ? 16 : 8, indexed);
  split_planes(indexed, planes);
  show_on_machine(indexed, planes, sixteen);

  // On its own the loader is the viewer and waits; inside TOV only when
  // asked to.
  bool standalone = !tov::machine::display_inherited();
  bool on_terminal = standalone && tov::machine::terminal_mode();
  if (on_terminal) std::fputs("\x1b[>5h", stdout);  // no cursor over the picture
  if (wait_key || standalone) {
    tov::machine::flush_point();
    tov::machine::next_key();
  }
  // On its own the picture leaves with it (the machine's last frame): the
  // shell's next line starts at the top of the cleared screen.
  if (on_terminal) std::fputs("\x1b[1;1H\x1b[>5l", stdout);
  tov::machine::flush_point();
  return 0;
}
