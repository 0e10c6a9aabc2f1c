// Drawing benchmark: how long the presenter takes to bring a picture in
// graphics memory onto the terminal, for each picture method, and how many
// bytes that is. The picture is loaded as tovload loads it; the frames are
// built in memory (no terminal), so the figures are the presenter's own.
//   picture_draw_bench PICTURE ROUNDS OUT.ppm
// Prints one line per method and kind of frame: the median milliseconds
// and the frame's bytes; writes the picture as shown (640 x 400) to OUT.ppm
// so that other programs can draw the same pixels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "loader/colours/planes.h"
#include "loader/colours/quantise.h"
#include "loader/decoders/decode.h"
#include "loader/machine_output.h"
#include "machine/interrupts_and_ports.h"
#include "tests/support/test_machine.h"
#include "machine/present/method_detection.h"
#include "machine/present/picture_methods.h"
#include "machine/present/picture_pixels.h"
#include "machine/present/presenter.h"

namespace {

using namespace tov;

loader::fitted_picture fitted;
loader::indexed_picture indexed;
loader::picture_planes planes;

// INT 18h with AH.
void crt_call(uint8_t ah) {
  machine::regs in{}, out{};
  in.h.ah = ah;
  machine::int86(0x18, &in, &out);
}

using bench::median;
using bench::time_ms;

// Prints text into the machine as the system does, kept off the real output.
void print(const char* text) {
  machine::capture_begin();
  std::fputs(text, stdout);
  machine::capture_end();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: picture_draw_bench PICTURE ROUNDS OUT.ppm\n", stderr);
    return 2;
  }
  int rounds = std::max(1, std::atoi(argv[2]));
  char reason[loader::reason_bytes];
  loader::decode_report report;
  if (loader::load_picture(argv[1], fitted, report, reason) != loader::load_ok) {
    std::fprintf(stderr, "picture_draw_bench: %s: %s\n", argv[1], reason);
    return 1;
  }
  loader::quantise_picture(fitted, 16, indexed);
  machine::start_test_machine();
  loader::split_planes(indexed, planes);
  loader::show_on_machine(indexed, planes, true);

  const machine::shown_picture& shown = machine::current_picture();
  if (std::FILE* out = std::fopen(argv[3], "wb")) {
    std::fprintf(out, "P6\n%d %d\n255\n", machine::picture_width, machine::picture_height);
    for (int i = 0; i < machine::picture_width * machine::picture_height; ++i) {
      const uint32_t rgb = shown.palette[shown.colours[i]];
      std::fputc(static_cast<int>(rgb >> 16 & 0xFF), out);
      std::fputc(static_cast<int>(rgb >> 8 & 0xFF), out);
      std::fputc(static_cast<int>(rgb & 0xFF), out);
    }
    std::fclose(out);
  }

  const machine::picture_method* methods[] = {&machine::symbol_picture, &machine::sixel_picture,
                                              &machine::kitty_picture};
  std::printf("%-8s %-28s %10s %10s\n", "method", "frame", "median_ms", "bytes");
  for (const machine::picture_method* method : methods) {
    std::vector<double> fresh, text, again;
    size_t fresh_bytes = 0, text_bytes = 0, again_bytes = 0;
    for (int r = 0; r < rounds; ++r) {
      // A fresh terminal and a picture it has not seen: the whole drawing,
      // conversion of the planes included.
      machine::use_picture_layer(*method);
      machine::presenter_reset(80, 25);
      std::string frame;
      fresh.push_back(time_ms([&] { frame = machine::presenter_frame(); }));
      fresh_bytes = frame.size();
      // One line of text over the picture.
      print(r % 2 ? "\x1b[1;1Hpress a key" : "\x1b[1;1HPRESS A KEY");
      text.push_back(time_ms([&] { frame = machine::presenter_frame(); }));
      text_bytes = frame.size();
      // Hidden, then shown again.
      crt_call(0x41);
      machine::presenter_frame();
      crt_call(0x40);
      again.push_back(time_ms([&] { frame = machine::presenter_frame(); }));
      again_bytes = frame.size();
    }
    std::printf("%-8s %-28s %10.2f %10zu\n", method->name, "new picture", median(fresh), fresh_bytes);
    std::printf("%-8s %-28s %10.2f %10zu\n", method->name, "text change over it", median(text),
                text_bytes);
    std::printf("%-8s %-28s %10.2f %10zu\n", method->name, "shown again after hiding",
                median(again), again_bytes);
  }
  return 0;
}
