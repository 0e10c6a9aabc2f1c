// Block symbols benchmark: the symbols method's cells worked out two ways
// for one picture that tovload left in graphics memory, by the presenter's
// encoder and by chafa's canvas as the presenter once used it (80 x 25
// cells of 8 x 16 pixels, true colour, block elements and the space), with
// how far each is from the shown pixels and how long each takes.
//   symbols_bench PICTURE ROUNDS
// Prints one line: the RMS error in 8-bit steps (all three channels over
// every pixel, each cell drawn as its glyph's shape in its two colours),
// ours then chafa's; the median milliseconds to work out every cell, ours
// then chafa's (chafa's with the RGBA copy it reads, which only it needs);
// how many cells chafa draws nearer the pixels than ours; and how many of
// chafa's cells hold a glyph that cannot be drawn here.
#include <chafa.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/timing.h"
#include "loader/colours/planes.h"
#include "loader/colours/quantise.h"
#include "loader/decoders/decode.h"
#include "loader/machine_output.h"
#include "tests/support/test_machine.h"
#include "machine/pc98/display_state.h"
#include "machine/present/block_symbols.h"
#include "machine/present/picture_pixels.h"
#include "tests/support/block_drawing.h"

namespace {

using namespace tov;
using machine::text_columns;
using machine::text_lines;

constexpr int cell_count = text_columns * text_lines;
using cells = std::array<machine::picture_cell, cell_count>;

loader::fitted_picture fitted;
loader::indexed_picture indexed;
loader::picture_planes planes;
std::vector<uint8_t> rgba(machine::picture_width * machine::picture_height * 4);

// A chafa colour (0xRRGGBB, or negative for none) as a presenter colour.
uint32_t rgb_of(gint colour, gint otherwise) {
  if (colour < 0) colour = otherwise;
  if (colour < 0) return machine::colour_black;
  return machine::colour_rgb | (static_cast<uint32_t>(colour) & 0xFFFFFF);
}

// chafa's canvas on the same pixels, configured as the presenter configured
// it, read back cell by cell.
void encode_chafa(const machine::shown_picture& picture, cells* out) {
  uint8_t* p = rgba.data();
  for (int i = 0; i < machine::picture_width * machine::picture_height; ++i) {
    const uint32_t rgb = picture.palette[picture.colours[i]];
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
    p[3] = 255;
    p += 4;
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, text_columns, text_lines);
  chafa_canvas_config_set_cell_geometry(config, machine::block_cell_width,
                                        machine::block_cell_height);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK |
                                                                     CHAFA_SYMBOL_TAG_SPACE));
  chafa_symbol_map_remove_by_tags(symbols, CHAFA_SYMBOL_TAG_BAD);
  chafa_canvas_config_set_symbol_map(config, symbols);
  chafa_symbol_map_unref(symbols);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                               machine::picture_width, machine::picture_height,
                               machine::picture_width * 4);
  for (int row = 0; row < text_lines; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      machine::picture_cell& cell = (*out)[row * text_columns + column];
      gchar glyph[8] = {};
      const gint n = g_unichar_to_utf8(chafa_canvas_get_char_at(canvas, column, row), glyph);
      if (n <= 0 || n > 7) std::strcpy(glyph, " ");
      std::memcpy(cell.glyph, glyph, sizeof glyph);
      gint fg = -1, bg = -1;
      chafa_canvas_get_colors_at(canvas, column, row, &fg, &bg);
      cell.foreground = rgb_of(fg, bg);
      cell.background = rgb_of(bg, fg);
    }
  }
  chafa_canvas_unref(canvas);
}

// The shown pixels of one cell.
testing::cell_pixels shown_cell(const machine::shown_picture& picture, int cell) {
  testing::cell_pixels shown{};
  const int row = cell / text_columns, column = cell % text_columns;
  for (int y = 0; y < machine::block_cell_height; ++y) {
    for (int x = 0; x < machine::block_cell_width; ++x) {
      const int at = (row * machine::block_cell_height + y) * machine::picture_width +
                     column * machine::block_cell_width + x;
      shown[y * machine::block_cell_width + x] = picture.palette[picture.colours[at]];
    }
  }
  return shown;
}

// How far drawn cells are from the shown pixels.
struct cells_error {
  std::array<uint64_t, cell_count> squared;  // by cell
  std::array<bool, cell_count> drawn;        // by cell: its glyph could be drawn
  double rms;                                // in 8-bit steps, over the cells drawn
  int unknown;                               // cells whose glyph cannot be drawn
};

cells_error error_of(const machine::shown_picture& picture, const cells& drawn) {
  cells_error e{};
  uint64_t sum = 0, channels = 0;
  for (int n = 0; n < cell_count; ++n) {
    const testing::cell_pixels shown = shown_cell(picture, n);
    testing::cell_pixels cell{};
    if (!testing::draw_block_cell(drawn[n], &cell)) {
      ++e.unknown;
      continue;
    }
    e.drawn[n] = true;
    e.squared[n] = testing::squared_error(shown, cell);
    sum += e.squared[n];
    channels += 3 * shown.size();
  }
  e.rms = channels ? std::sqrt(static_cast<double>(sum) / static_cast<double>(channels)) : 0;
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: symbols_bench PICTURE ROUNDS\n", stderr);
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[2]));
  char reason[loader::reason_bytes];
  loader::decode_report report;
  if (loader::load_picture(argv[1], fitted, report, reason) != loader::load_ok) {
    std::fprintf(stderr, "symbols_bench: %s: %s\n", argv[1], reason);
    return 1;
  }
  loader::quantise_picture(fitted, 16, indexed);
  machine::start_test_machine();
  loader::split_planes(indexed, planes);
  loader::show_on_machine(indexed, planes, true);
  const machine::shown_picture& picture = machine::current_picture();

  static cells ours, theirs;
  std::vector<double> our_times, their_times;
  for (int r = 0; r < rounds; ++r) {
    our_times.push_back(bench::time_ms([&] { machine::encode_block_picture(picture, ours.data()); }));
    their_times.push_back(bench::time_ms([&] { encode_chafa(picture, &theirs); }));
  }
  static cells_error our_error, their_error;
  our_error = error_of(picture, ours);
  their_error = error_of(picture, theirs);
  if (our_error.unknown)
    std::fprintf(stderr, "symbols_bench: %d of our cells not drawn\n", our_error.unknown);
  int chafa_nearer = 0;
  for (int n = 0; n < cell_count; ++n)
    chafa_nearer += their_error.drawn[n] && their_error.squared[n] < our_error.squared[n];
  std::printf("%.3f %.3f %.3f %.3f %d %d\n", our_error.rms, their_error.rms,
              bench::median(our_times), bench::median(their_times), chafa_nearer,
              their_error.unknown);
  return 0;
}
