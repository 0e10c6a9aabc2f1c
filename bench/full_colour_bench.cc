// Full-colour benchmark: the presenter's work on a picture that tovload
// --full left beside its planes, each part timed in the process that runs
// it many times over (so the figures are its own, without a program's
// start): the sixel registers chosen, the picture dithered into them, the
// sixel encoded, the whole sixel frame; kitty's RGB PNG and its frame; the
// block symbols' frame. The sixel image of the last frame is decoded as a
// terminal paints it and written out, for bench/colour_quality.sh.
//   full_colour_bench PICTURE ROUNDS [CELL_WIDTH CELL_HEIGHT [OUT.ppm]]
// Prints one line per part: the median and the fastest milliseconds, and
// the bytes it made.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "loader/colours/planes.h"
#include "loader/colours/quantise.h"
#include "loader/decoders/decode.h"
#include "loader/picture/fit.h"
#include "loader/machine_output.h"
#include "machine/pc98/display_state.h"
#include "machine/present/picture_methods.h"
#include "machine/present/picture_pixels.h"
#include "machine/present/png_writer.h"
#include "machine/present/presenter.h"
#include "machine/present/sixel_dither.h"
#include "machine/present/sixel_encoder.h"
#include "machine/present/sixel_palette.h"
#include "tests/support/sixel_image.h"
#include "tests/support/test_machine.h"

namespace {

using namespace tov;

loader::fitted_picture fitted;
loader::indexed_picture indexed;
loader::picture_planes planes;

using bench::fastest;
using bench::median;
using bench::time_ms;

// One line of figures.
void report(const char* part, const std::vector<double>& times, size_t bytes) {
  std::printf("%-28s %10.2f %10.2f %10zu\n", part, median(times), fastest(times), bytes);
}

// The sixel image of a frame (its first DCS string) as a terminal paints it,
// written as a PPM of the image's size; black where nothing is painted.
bool write_painted(const std::string& frame, const char* path) {
  const size_t start = frame.find("\x1bP");
  const size_t end = frame.find("\x1b\\", start);
  if (start == std::string::npos || end == std::string::npos) return false;
  const testing::sixel_image image = testing::decode_sixel(frame.substr(start + 2, end - start - 2));
  if (!image.ok) return false;
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", image.declared_width, image.declared_height);
  for (int y = 0; y < image.declared_height; ++y)
    for (int x = 0; x < image.declared_width; ++x) {
      uint32_t rgb = 0;
      const int reg = x < image.width && y < image.height ? image.at(x, y) : -1;
      if (reg >= 0) {
        const uint32_t percents = image.registers.at(reg);
        rgb = machine::sixel_level(percents >> 16 & 0xFF) << 16 | machine::sixel_level(percents >> 8 & 0xFF) << 8 |
              machine::sixel_level(percents & 0xFF);
      }
      std::fputc(static_cast<int>(rgb >> 16 & 0xFF), out);
      std::fputc(static_cast<int>(rgb >> 8 & 0xFF), out);
      std::fputc(static_cast<int>(rgb & 0xFF), out);
    }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5 && argc != 6) {
    std::fputs("usage: full_colour_bench PICTURE ROUNDS [CELL_WIDTH CELL_HEIGHT [OUT.ppm]]\n", stderr);
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[2]));
  const int cell_width = argc >= 5 ? std::clamp(std::atoi(argv[3]), 1, 64) : machine::picture_cell_width;
  const int cell_height = argc >= 5 ? std::clamp(std::atoi(argv[4]), 1, 128) : machine::picture_cell_height;
  char reason[loader::reason_bytes];
  loader::decode_report report_of_decode;
  loader::decode_for_detail = true;  // as tovload --full decodes
  if (loader::load_picture(argv[1], fitted, report_of_decode, reason) != loader::load_ok) {
    std::fprintf(stderr, "full_colour_bench: %s: %s\n", argv[1], reason);
    return 1;
  }
  machine::start_test_machine();
  loader::quantise_picture(fitted, 16, indexed);
  loader::split_planes(indexed, planes);
  loader::show_on_machine(indexed, planes, true);
  loader::hand_full_colour(fitted, true);
  machine::presenter_set_cell_pixels(cell_width, cell_height);

  const machine::shown_picture& shown = machine::current_picture();
  const int width = machine::text_columns * cell_width, height = machine::text_lines * cell_height;
  std::vector<uint8_t> rgb, colours(static_cast<size_t>(width) * height);
  machine::scaled_rgb_area(shown, cell_width, cell_height, 0, 0, width, height, &rgb);

  static machine::sixel_palette palette;
  std::string sixel, png, frame;
  std::vector<double> choose, dither, encode, sixel_frame, png_times, kitty_frame, symbols_frame;
  size_t sixel_frame_bytes = 0, kitty_frame_bytes = 0, symbols_frame_bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    choose.push_back(time_ms([&] {
      machine::choose_sixel_palette(shown.rgb, machine::picture_width, machine::picture_height,
                                    machine::picture_width * 3, machine::max_sixel_colours, &palette);
    }));
    dither.push_back(
        time_ms([&] { machine::dither_sixel_picture(rgb.data(), width, height, width * 3, palette, colours.data()); }));
    encode.push_back(time_ms([&] {
      sixel.clear();
      machine::encode_sixel(colours.data(), width, height, palette.colours.data(), palette.count, &sixel);
    }));
    png_times.push_back(time_ms([&] {
      png.clear();
      machine::write_rgb_png(rgb.data(), width, height, &png);
    }));
    // The methods' whole frames on a fresh terminal.
    const machine::picture_method* methods[] = {&machine::sixel_picture, &machine::kitty_picture,
                                                &machine::symbol_picture};
    std::vector<double>* times[] = {&sixel_frame, &kitty_frame, &symbols_frame};
    size_t* bytes[] = {&sixel_frame_bytes, &kitty_frame_bytes, &symbols_frame_bytes};
    for (int m = 0; m < 3; ++m) {
      machine::use_picture_layer(*methods[m]);
      machine::presenter_reset(80, 25);
      machine::presenter_set_cell_pixels(cell_width, cell_height);
      times[m]->push_back(time_ms([&] { frame = machine::presenter_frame(); }));
      *bytes[m] = frame.size();
      if (m == 0 && r == rounds - 1 && argc == 6 && !write_painted(frame, argv[5])) {
        std::fprintf(stderr, "full_colour_bench: the sixel image could not be written to %s\n", argv[5]);
        return 1;
      }
    }
  }
  std::printf("%s: fitted %dx%d, %d registers, cells of %dx%d pixels\n", argv[1], fitted.width, fitted.height,
              palette.count, cell_width, cell_height);
  std::printf("%-28s %10s %10s %10s\n", "part", "median_ms", "fastest_ms", "bytes");
  report("sixel: registers chosen", choose, 0);
  report("sixel: dithering", dither, 0);
  report("sixel: encoding", encode, sixel.size());
  report("sixel: new picture's frame", sixel_frame, sixel_frame_bytes);
  report("kitty: RGB PNG", png_times, png.size());
  report("kitty: new picture's frame", kitty_frame, kitty_frame_bytes);
  report("symbols: new picture's frame", symbols_frame, symbols_frame_bytes);
  return 0;
}
