// The shown page read through the palette into colour numbers and RGBA,
// cached by the graphics generation, with the picture's own area; the mean
// colour of a cell; the chafa canvas the symbols method draws with.
#include "machine/present/picture_pixels.h"

#include <array>
#include <cstring>

#include "machine/host/signal_mask.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/graphics_hardware.h"

namespace tov::machine {

namespace {

constexpr int picture_pixel_count = picture_width * picture_height;

// A conversion of the shown page.
struct conversion {
  std::array<uint8_t, picture_pixel_count> colours;
  std::array<uint32_t, 16> palette;
  bool lit;  // some pixel is not black
  int x0, y0, x1, y1;

  bool operator==(const conversion& o) const {
    return palette == o.palette && colours == o.colours;
  }
};

// The converted picture and what it was converted from.
struct picture_cache {
  bool converted;           // picture holds a conversion
  uint32_t generation;      // graphics generation it was made from
  uint32_t serial;          // raised when the pixels differ from the last ones
  conversion picture;
  conversion next;          // the conversion in progress
  std::array<uint8_t, picture_pixel_count * 4> rgba;
};

picture_cache cache = {};
shown_picture answer = {};

// A 4-bit level as 8 bits (0 -> 0, 15 -> 255).
constexpr uint32_t level8(unsigned level) { return (level & 0x0F) * 17; }

// Converts the shown page into out: colour numbers, palette, and the area
// of the pixels other than black.
void convert(conversion* out) {
  std::array<bool, 16> black{};
  for (int n = 0; n < 16; ++n) {
    const uint16_t levels = colour_levels(n);
    out->palette[n] = level8(levels >> 4) << 16 | level8(levels >> 8) << 8 | level8(levels);
    black[n] = out->palette[n] == 0;
  }
  out->x0 = picture_width;
  out->y0 = picture_height;
  out->x1 = out->y1 = 0;
  uint8_t* c = out->colours.data();
  for (int y = 0; y < picture_height; ++y) {
    int first = picture_width, last = -1;
    for (int x = 0; x < picture_width; ++x, ++c) {
      *c = static_cast<uint8_t>(pixel_colour(x, y));
      if (black[*c]) continue;
      if (first == picture_width) first = x;
      last = x;
    }
    if (last < 0) continue;
    if (first < out->x0) out->x0 = first;
    if (last + 1 > out->x1) out->x1 = last + 1;
    if (y < out->y0) out->y0 = y;
    out->y1 = y + 1;
  }
  out->lit = out->x1 > out->x0;
}

// RGBA of the cached picture, for chafa.
void fill_rgba() {
  uint8_t* p = cache.rgba.data();
  for (uint8_t colour : cache.picture.colours) {
    const uint32_t rgb = cache.picture.palette[colour];
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
    p[3] = 255;
    p += 4;
  }
}

}  // namespace

const shown_picture& current_picture() {
  const display_state& d = display();
  if (d.graphics_display_on && (!cache.converted || cache.generation != d.graphics_generation)) {
    convert(&cache.next);
    if (!cache.converted || !(cache.next == cache.picture)) {
      cache.picture = cache.next;
      fill_rgba();
      ++cache.serial;
      if (cache.serial == 0) cache.serial = 1;
    }
    cache.converted = true;
    cache.generation = d.graphics_generation;
  }
  const conversion& p = cache.picture;
  answer = {d.graphics_display_on && cache.converted && p.lit,
            cache.serial,
            cache.rgba.data(),
            p.colours.data(),
            p.palette.data(),
            p.x0,
            p.y0,
            p.x1,
            p.y1};
  return answer;
}

void forget_picture() { cache.converted = false; }

uint32_t picture_cell_mean(int column, int row) {
  constexpr int cell_width = picture_width / text_columns;
  constexpr int cell_height = picture_height / text_lines;
  uint32_t r = 0, g = 0, b = 0;
  for (int y = row * cell_height; y < (row + 1) * cell_height; ++y) {
    const uint8_t* c = &cache.picture.colours[y * picture_width + column * cell_width];
    for (int x = 0; x < cell_width; ++x) {
      const uint32_t rgb = cache.picture.palette[c[x]];
      r += rgb >> 16;
      g += (rgb >> 8) & 0xFF;
      b += rgb & 0xFF;
    }
  }
  constexpr uint32_t n = cell_width * cell_height;
  return ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
}

ChafaCanvas* picture_canvas(ChafaPixelMode mode, int cell_width, int cell_height) {
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, text_columns, text_lines);
  chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(config, mode);
  if (mode == CHAFA_PIXEL_MODE_SYMBOLS) {
    // Block elements only: halves, quadrants and eighths, which every
    // terminal font has and draws one column wide.
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK |
                                                                       CHAFA_SYMBOL_TAG_SPACE));
    chafa_symbol_map_remove_by_tags(symbols, CHAFA_SYMBOL_TAG_BAD);
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
  }
  all_signals_held held;  // chafa's worker threads inherit the mask
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  const shown_picture& picture = current_picture();
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, picture.rgba, picture_width,
                               picture_height, picture_width * 4);
  return canvas;
}

}  // namespace tov::machine
