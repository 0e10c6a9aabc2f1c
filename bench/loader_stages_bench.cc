// Loader stage benchmark: how long each of tovload's stages takes on one
// picture, in the process that runs them many times over, so that the
// figures are the stages' own without the program's start.
//   loader_stages_bench PICTURE ROUNDS
// Prints the median and the fastest milliseconds of decoding with the
// fit, the colour choice with the dithering (and each of the two alone),
// the planes, and the writes into the machine.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/timing.h"
#include "loader/colours/dither.h"
#include "loader/colours/palette_choice.h"
#include "loader/colours/planes.h"
#include "loader/colours/quantise.h"
#include "loader/decoders/decode.h"
#include "loader/machine_output.h"
#include "tests/support/test_machine.h"

namespace {

using namespace tov;

loader::fitted_picture fitted;
loader::indexed_picture indexed;
loader::picture_planes planes;
loader::chosen_palette palette;

using bench::fastest;
using bench::median;
using bench::time_ms;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: loader_stages_bench PICTURE ROUNDS\n", stderr);
    return 2;
  }
  int rounds = std::max(1, std::atoi(argv[2]));
  machine::start_test_machine();
  char reason[loader::reason_bytes];
  loader::decode_report report;
  std::vector<double> decode, quantise, choice, dithering, split, output;
  for (int r = 0; r < rounds; ++r) {
    int result = loader::load_ok;
    decode.push_back(time_ms([&] { result = loader::load_picture(argv[1], fitted, report, reason); }));
    if (result != loader::load_ok) {
      std::fprintf(stderr, "loader_stages_bench: %s: %s\n", argv[1], reason);
      return 1;
    }
    quantise.push_back(time_ms([&] { loader::quantise_picture(fitted, 16, indexed); }));
    // The two parts alone, as quantise_picture runs them (black kept where
    // there is a border; the colour numbers in the order chosen).
    const bool border = fitted.width < loader::screen_width || fitted.height < loader::screen_height;
    choice.push_back(time_ms([&] { loader::choose_palette(fitted, 16, border, palette); }));
    std::array<uint8_t, loader::max_colours> number{};
    for (int i = 0; i < loader::max_colours; ++i) number[i] = static_cast<uint8_t>(i);
    dithering.push_back(time_ms([&] { loader::dither_picture(fitted, palette, number, indexed.colours); }));
    loader::quantise_picture(fitted, 16, indexed);
    split.push_back(time_ms([&] { loader::split_planes(indexed, planes); }));
    output.push_back(time_ms([&] { loader::show_on_machine(indexed, planes, true); }));
  }
  std::printf("%s: %dx%d decoded at %d/%d as %dx%d, fitted %dx%d, %d colours\n", argv[1],
              report.source_width, report.source_height, report.scale_num, report.scale_denom,
              report.decoded_width, report.decoded_height, fitted.width, fitted.height,
              indexed.colour_count);
  // The fastest round beside the median: on a machine that others load,
  // the fastest is the stage's own cost.
  std::printf("%-24s %10s %10s\n", "stage", "median_ms", "fastest_ms");
  std::printf("%-24s %10.2f %10.2f\n", "decode and fit", median(decode), fastest(decode));
  std::printf("%-24s %10.2f %10.2f\n", "colours and dithering", median(quantise), fastest(quantise));
  std::printf("%-24s %10.2f %10.2f\n", "  colour choice alone", median(choice), fastest(choice));
  std::printf("%-24s %10.2f %10.2f\n", "  dithering alone", median(dithering), fastest(dithering));
  std::printf("%-24s %10.2f %10.2f\n", "planes", median(split), fastest(split));
  std::printf("%-24s %10.2f %10.2f\n", "writes into the machine", median(output), fastest(output));
  return 0;
}
