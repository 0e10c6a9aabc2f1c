// tovload, the bundled picture loader: decodes a picture file (PNG, JPEG,
// GIF, BMP, WebP, HEIC/HEIF, AVIF or TIFF), fits it into 640 x 400, chooses
// 16 of 4096 colours for it, and leaves it in the machine's graphics memory
// with the graphics display on. Started by TOV it attaches to TOV's display
// and exits; started on its own it is a viewer: it shows the picture on the
// terminal and waits for a key. With -o it writes the picture as it would be
// shown to a PNG file instead, and touches neither terminal nor display.
// With --full it also leaves the picture in full colour beside the planes,
// for terminals that show more than 16 colours (and -o writes that).
#include <cstdio>
#include <cstring>
#include <string_view>

#include "loader/colours/planes.h"
#include "loader/colours/quantise.h"
#include "loader/decoders/decode.h"
#include "loader/picture/fit.h"
#include "loader/machine_output.h"
#include "loader/printable_text.h"
#include "loader/shown_png.h"
#include "machine/display_sharing.h"
#include "machine/terminal/terminal_input.h"
#include "machine/machine_start.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/key_queue.h"

namespace {

using namespace tov::loader;

// The stages' records, allocated once.
fitted_picture fitted;
indexed_picture indexed;
picture_planes planes;

constexpr const char* usage_line = "usage: tovload [-w] [--full] [-o OUT.png] FILE\n";

// The usage line on standard error; exit code 2.
int usage() {
  std::fputs(usage_line, stderr);
  return 2;
}

// What --help prints on standard output.
int help() {
  std::fputs(usage_line, stdout);
  std::fputs(
      "Shows a picture as a PC-98 loader does: fitted into 640 x 400 on a black\n"
      "border, in 16 colours of 4096, dithered. PNG, JPEG, GIF, BMP, WebP,\n"
      "HEIC/HEIF, AVIF and TIFF (its first page), told from the file's bytes.\n"
      "Started by TOV it leaves the picture in TOV's graphics memory and exits at\n"
      "once; started on its own it shows the picture on the terminal and waits\n"
      "for a key.\n"
      "  -w          wait for a key before exiting, also when started by TOV\n"
      "  --full      also hand over the picture in full colour, which the\n"
      "              terminal then shows (kitty in full colour, sixel in up to\n"
      "              256 colours, block symbols in true colour); the 16 colours\n"
      "              are still loaded\n"
      "  -o OUT.png  write the 640 x 400 picture as it would be shown (its 16\n"
      "              colours, dithered, border included; with --full in full\n"
      "              colour) to OUT.png and exit, without touching the\n"
      "              terminal or the display\n"
      "  --help      this text\n",
      stdout);
  return 0;
}

// One line on standard error: "tovload: NAME: reason", control bytes of
// the name and of the reason (whose libraries' messages may quote the
// file, or end in a newline of their own) written as \xNN.
void refuse(const char* name, const char* reason) {
  std::string_view text = reason;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  std::fprintf(stderr, "tovload: %s: %s\n", printable_text(name).c_str(), printable_text(text).c_str());
}

bool is_wait_option(const char* arg) {
  return std::strcmp(arg, "-w") == 0 || std::strcmp(arg, "-W") == 0 || std::strcmp(arg, "/w") == 0 ||
         std::strcmp(arg, "/W") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool wait_key = false;
  bool full = false;
  const char* name = nullptr;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      return help();
    } else if (is_wait_option(arg)) {
      wait_key = true;
    } else if (std::strcmp(arg, "--full") == 0) {
      full = true;
    } else if (std::strcmp(arg, "-o") == 0) {
      if (i + 1 >= argc) {
        std::fputs("tovload: -o needs the name of the PNG file to write\n", stderr);
        return usage();
      }
      output = argv[++i];
    } else if (arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr, "tovload: unknown option %s\n", printable_text(arg).c_str());
      return usage();
    } else if (name) {
      std::fprintf(stderr, "tovload: one picture at a time (%s and %s)\n", printable_text(name).c_str(),
                   printable_text(arg).c_str());
      return usage();
    } else {
      name = arg;
    }
  }
  if (!name) return usage();
  decode_for_detail = full;

  // The picture is read before the machine starts, so that a file that
  // cannot be read leaves the terminal and the display as they were.
  char reason[reason_bytes];
  decode_report report;
  if (load_picture(name, fitted, report, reason) != load_ok) {
    refuse(name, reason);
    return 1;
  }

  if (output) {
    // The picture as a 16-colour machine shows it, or in full colour, and
    // nothing else.
    int written = load_ok;
    if (full) {
      written = write_full_colour_png(output, fitted, reason);
    } else {
      quantise_picture(fitted, max_colours, indexed);
      written = write_shown_png(output, indexed, reason);
    }
    if (written != load_ok) {
      refuse(output, reason);
      return 1;
    }
    return 0;
  }

  if (tov::machine::start_machine() != 0) return 1;
  bool sixteen = machine_has_sixteen_colours();
  quantise_picture(fitted, sixteen ? 16 : 8, indexed);
  split_planes(indexed, planes);
  show_on_machine(indexed, planes, sixteen);
  hand_full_colour(fitted, full);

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
