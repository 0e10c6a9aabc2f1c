// The shown page read through the palette into RGBA, cached by the graphics
// generation; the chafa canvas and terminal sequences the methods print with.
#include "machine/present/picture_pixels.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "machine/host/signal_mask.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/graphics_hardware.h"

namespace tov::machine {

namespace {

constexpr int picture_bytes = picture_width * picture_height * 4;

// The converted picture and what it was converted from.
struct picture_cache {
  bool converted;           // rgba holds a conversion
  uint32_t generation;      // graphics generation it was made from
  bool lit;                 // some pixel of rgba is not black
  uint32_t serial;          // raised when the pixels differ from the last ones
  std::array<uint8_t, picture_bytes> rgba;
  std::array<uint8_t, picture_bytes> next;  // the conversion in progress
};

picture_cache cache = {false, 0, false, 0, {}, {}};
shown_picture answer = {false, 0, nullptr};
ChafaTermInfo* term_info = nullptr;

// A 4-bit level as 8 bits (0 -> 0, 15 -> 255).
constexpr uint8_t level8(unsigned level) { return static_cast<uint8_t>((level & 0x0F) * 17); }

// Converts the shown page into cache.next; true when some pixel is not black.
bool convert(uint8_t* out) {
  std::array<std::array<uint8_t, 4>, 16> colours{};
  for (int n = 0; n < 16; ++n) {
    uint16_t levels = colour_levels(n);
    colours[n] = {level8(levels >> 4), level8(levels >> 8), level8(levels), 255};
  }
  bool lit = false;
  for (int y = 0; y < picture_height; ++y) {
    for (int x = 0; x < picture_width; ++x) {
      const std::array<uint8_t, 4>& c = colours[pixel_colour(x, y)];
      std::memcpy(out, c.data(), 4);
      lit = lit || c[0] || c[1] || c[2];
      out += 4;
    }
  }
  return lit;
}

}  // namespace

const shown_picture& current_picture() {
  const display_state& d = display();
  if (d.graphics_display_on && (!cache.converted || cache.generation != d.graphics_generation)) {
    bool lit = convert(cache.next.data());
    if (!cache.converted || cache.next != cache.rgba) {
      cache.rgba = cache.next;
      cache.lit = lit;
      ++cache.serial;
      if (cache.serial == 0) cache.serial = 1;
    }
    cache.converted = true;
    cache.generation = d.graphics_generation;
  }
  answer = {d.graphics_display_on && cache.converted && cache.lit, cache.serial, cache.rgba.data()};
  return answer;
}

void forget_picture() { cache.converted = false; }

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

std::string picture_print(ChafaPixelMode mode, int cell_width, int cell_height) {
  ChafaCanvas* canvas = picture_canvas(mode, cell_width, cell_height);
  all_signals_held held;  // chafa's worker threads inherit the mask
  GString* printed = chafa_canvas_print(canvas, picture_term_info());
  std::string out(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_canvas_unref(canvas);
  return out;
}

ChafaTermInfo* picture_term_info() {
  if (term_info) return term_info;
  // The fallback set holds every sequence chafa knows, the pixel protocols
  // included; which protocol is used is chosen elsewhere.
  term_info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());  // ours to keep
  char begin[CHAFA_TERM_SEQ_LENGTH_MAX];
  std::snprintf(begin, sizeof begin,
                "\x1b_Ga=T,f=%%1,s=%%2,v=%%3,c=%%4,r=%%5,i=%u,p=%u,z=-1,C=1,q=2,m=1\x1b\\",
                kitty_image_id, kitty_placement_id);
  GError* error = nullptr;
  chafa_term_info_set_seq(term_info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1, begin, &error);
  if (error) {
    std::fprintf(stderr, "tov: kitty image sequence refused: %s\n", error->message);
    g_error_free(error);
  }
  return term_info;
}

}  // namespace tov::machine
