// The graphics plane, video mode and screen clearing: the graphics layer's
// mode set with its page and fourth-plane tests, the text and graphics
// clears, and the program-level operations built on them.
#include "platform/graphics.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "machine/interrupts_and_ports.h"
#include "platform/register_blocks.h"

namespace tov {

namespace {

// Segments of text memory and of the four graphics planes.
constexpr uint16_t text_char_segment = 0xA000;
constexpr uint16_t text_attr_segment = 0xA200;
constexpr uint16_t blue_plane = 0xA800;
constexpr uint16_t red_plane = 0xB000;
constexpr uint16_t green_plane = 0xB800;
constexpr uint16_t fourth_plane = 0xE000;
constexpr std::array<uint16_t, 4> plane_segments = {blue_plane, red_plane, green_plane, fourth_plane};

// Ports of the display hardware.
constexpr uint16_t port_colour_mode = 0x6A;  // 1: 16 colours (analog), 0: 8 (digital)
constexpr uint16_t port_grcg_mode = 0x7C;
constexpr uint16_t port_grcg_tile = 0x7E;
constexpr uint16_t port_shown_page = 0xA4;
constexpr uint16_t port_access_page = 0xA6;
constexpr uint16_t port_palette_a8 = 0xA8;  // analog: entry number
constexpr uint16_t port_palette_aa = 0xAA;  // analog: green
constexpr uint16_t port_palette_ac = 0xAC;  // analog: red
constexpr uint16_t port_palette_ae = 0xAE;  // analog: blue

constexpr uint8_t grcg_off = 0x00;
constexpr uint8_t grcg_rmw_all_planes = 0xC0;
constexpr uint8_t text_attr_white = 0xE1;

// The graphics layer's state, one instance for the run.
struct graphics_layer_state {
  int16_t current_mode = -1;       // last mode set; -1 before the first
  int16_t colour_count = 16;       // 16 or 8, from the fourth-plane test
  uint8_t page_count = 2;          // 1 or 2, from the page test
  int16_t display_setting = 1;     // required by the analog modes; never changed
  bool sixteen_colours = false;    // colour numbers use 4 bits (else 3)
  bool analog_palette = false;     // the palette is the analog one (else digital)
  uint8_t shown_page = 0;          // written to port A4h when a mode is set
  uint8_t access_page = 0;         // written to port A6h when a mode is set
  int16_t background_colour = 0;   // colour of a graphics clear; never changed
  std::array<int16_t, 4> viewport = {0, 0, 639, 399};   // left, top, right, bottom pixel
  std::array<int16_t, 4> text_window = {0, 0, 79, 24};  // first/last column, first/last line
  int16_t grcg_present = -1;       // -1 until tested, then nonzero when a GRCG answered
  int16_t draw_x = 0, draw_y = 0;      // drawing position
  int16_t origin_x = 0, origin_y = 0;  // drawing origin
  bool fill_pattern = false;       // fill patterns on
};

graphics_layer_state layer;

// How a mode loads the palette.
enum class palette_kind { unchanged, digital, analog_8, analog_16 };

// One video mode of the graphics layer.
struct mode_entry {
  int16_t mode;
  bool text_shown;
  bool graphics_shown;
  palette_kind palette;
  bool needs_16_colours;       // colour count must be 16
  bool needs_display_setting;  // display setting must not be 0
};

constexpr std::array<mode_entry, 7> modes = {{
    {0x03, true, false, palette_kind::unchanged, false, false},
    {0x51, true, true, palette_kind::digital, false, false},
    {0x54, true, true, palette_kind::analog_8, false, true},
    {0x55, true, true, palette_kind::analog_16, true, true},
    {0x61, false, true, palette_kind::digital, false, false},
    {0x64, false, true, palette_kind::analog_8, false, true},
    {0x65, false, true, palette_kind::analog_16, true, true},
}};

// The 16-colour palette: green, red, blue levels of entries 0..15.
struct levels {
  uint8_t green, red, blue;
};
constexpr std::array<levels, 16> palette_16 = {{
    {0, 0, 0},   {0, 0, 15},  {15, 0, 0},  {15, 0, 15},
    {0, 15, 0},  {0, 15, 15}, {15, 15, 0}, {15, 15, 15},
    {7, 7, 7},   {0, 0, 12},  {12, 0, 0},  {12, 0, 12},
    {0, 12, 0},  {0, 12, 12}, {12, 12, 0}, {12, 12, 12},
}};

// The palette as words: green in bits 8..11, red 4..7, blue 0..3.
constexpr std::array<uint16_t, 16> palette_words = [] {
  std::array<uint16_t, 16> words{};
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<uint16_t>(palette_16[i].green << 8 | palette_16[i].red << 4 | palette_16[i].blue);
  return words;
}();

// The digital colours of entries 0..7 (blue 1, red 2, green 4).
constexpr std::array<uint8_t, 8> digital_colours = {0, 1, 4, 5, 2, 3, 6, 7};

// INT 18h with AH, and CH where the function takes it.
void crt_call(uint8_t ah, uint8_t ch = 0) {
  inregs.h.ah = ah;
  if (ah == 0x42) inregs.h.ch = ch;
  machine::int86(0x18, &inregs, &outregs);
}

// The page test: whether a write on access page 1 reaches other memory
// than one on page 0. Sets the page count.
void test_pages() {
  machine::outp(port_access_page, 0);
  uint16_t saved_0 = machine::peek_word(blue_plane, 0);
  machine::poke_byte(blue_plane, 0, 2);
  machine::outp(port_access_page, 1);
  uint16_t saved_1 = machine::peek_word(blue_plane, 0);
  machine::poke_byte(blue_plane, 0, 1);
  machine::outp(port_access_page, 0);
  uint8_t found = machine::peek_byte(blue_plane, 0);
  machine::poke_word(blue_plane, 0, saved_0);
  if (found == 1) {
    layer.page_count = 1;  // both writes reached the same memory
    return;
  }
  layer.page_count = found;
  machine::outp(port_access_page, 1);
  machine::poke_word(blue_plane, 0, saved_1);
  machine::outp(port_access_page, 0);
}

// The fourth-plane test: whether E000h holds a written word. Sets the
// colour count.
void test_fourth_plane() {
  uint16_t saved = machine::peek_word(fourth_plane, 0);
  machine::poke_word(fourth_plane, 0, 0x1234);
  uint16_t found = machine::peek_word(fourth_plane, 0);  // the pause is not needed here
  machine::poke_word(fourth_plane, 0, saved);
  layer.colour_count = found == 0x1234 ? 16 : 8;
}

// The initialisation that every mode set runs first.
void initialise() {
  machine::outp(port_colour_mode, 1);
  machine::disable_interrupts();
  machine::outp(port_grcg_mode, grcg_off);
  test_pages();
  machine::outp(port_grcg_mode, grcg_off);
  test_fourth_plane();
  machine::enable_interrupts();
}

// Loads the analog palette; with repeat_8, entries 8..15 repeat 0..7.
void load_analog_palette(bool repeat_8) {
  for (int entry = 0; entry < 16; ++entry) {
    uint16_t word = palette_words[repeat_8 ? entry % 8 : entry];
    machine::outp(port_palette_a8, static_cast<uint8_t>(entry));
    machine::outp(port_palette_ae, static_cast<uint8_t>(word & 0x0F));
    machine::outp(port_palette_ac, static_cast<uint8_t>(word >> 4 & 0x0F));
    machine::outp(port_palette_aa, static_cast<uint8_t>(word >> 8 & 0x0F));
  }
}

// Loads the eight digital colours: each port holds two entries, the
// lower-numbered one in the high nibble.
void load_digital_palette() {
  auto pair = [](int high, int low) {
    return static_cast<uint8_t>(digital_colours[high] << 4 | digital_colours[low]);
  };
  machine::outp(port_palette_a8, pair(3, 7));
  machine::outp(port_palette_aa, pair(1, 5));
  machine::outp(port_palette_ac, pair(2, 6));
  machine::outp(port_palette_ae, pair(0, 4));
}

// Blanks the text cells of columns c1..c2 on lines l1..l2 (code 0,
// attribute E1h) and puts the console's cursor at c1, l1.
void text_clear(int16_t c1, int16_t l1, int16_t c2, int16_t l2) {
  for (int line = l1; line <= l2; ++line) {
    int start = 160 * line + 2 * c1;
    for (int i = 0; i < 2 * (c2 - c1 + 1); ++i) {
      uint16_t offset = static_cast<uint16_t>(start + i);
      machine::poke_byte(text_char_segment, offset, 0);
      machine::poke_byte(text_attr_segment, offset, text_attr_white);
    }
  }
  inregs.h.cl = 0x10;
  inregs.h.ah = 0x03;
  inregs.h.dl = static_cast<uint8_t>(c1);
  inregs.h.dh = static_cast<uint8_t>(l1);
  machine::int86(0xDC, &inregs, &outregs);
}

// Colour bits in use: 4 with sixteen colours, else 3.
int16_t colour_bits(int16_t colour) {
  return static_cast<int16_t>(colour & (layer.sixteen_colours ? 0x0F : 0x07));
}

// Switches the GRCG on in read-modify-write mode with the tiles of a colour.
void grcg_on(int16_t colour) {
  machine::outp(port_grcg_mode, grcg_rmw_all_planes);
  int16_t bits = colour_bits(colour);
  for (int plane = 0; plane < 4; ++plane)
    machine::outp(port_grcg_tile, bits & (1 << plane) ? 0xFF : 0x00);
}

// Whether a GRCG answers: a word written through it in colour 15 must reach
// the green plane. Tested once per run; graphics memory is left as found.
void test_grcg() {
  if (layer.grcg_present != -1) return;
  std::array<uint16_t, 4> saved{};
  for (size_t p = 0; p < plane_segments.size(); ++p) {
    saved[p] = machine::peek_word(plane_segments[p], 0);
    machine::poke_word(plane_segments[p], 0, 0);
  }
  grcg_on(15);
  machine::poke_word(blue_plane, 0, 1);
  machine::outp(port_grcg_mode, grcg_off);
  layer.grcg_present = machine::peek_word(green_plane, 0) != 0;
  for (size_t p = 0; p < plane_segments.size(); ++p) machine::poke_word(plane_segments[p], 0, saved[p]);
}

// The mask of the bits of byte column b (0..79) that lie within pixels x1..x2.
uint8_t span_mask(int b, int x1, int x2) {
  int first = b * 8 < x1 ? x1 - b * 8 : 0;
  int last = b * 8 + 7 > x2 ? x2 - b * 8 : 7;
  return static_cast<uint8_t>((0xFF >> first) & (0xFF << (7 - last)));
}

// Fills the pixels x1..x2 of one line through the GRCG: a word of FFFFh
// wherever two whole bytes follow, a masked byte at the edges.
void grcg_fill_line(int line, int x1, int x2) {
  int b = x1 / 8;
  int last = x2 / 8;
  while (b <= last) {
    uint16_t offset = static_cast<uint16_t>(80 * line + b);
    uint8_t mask = span_mask(b, x1, x2);
    if (mask == 0xFF && b < last && span_mask(b + 1, x1, x2) == 0xFF) {
      machine::poke_word(blue_plane, offset, 0xFFFF);
      b += 2;
    } else {
      machine::poke_byte(blue_plane, offset, mask);
      ++b;
    }
  }
}

// Fills the pixels x1..x2 of one line of a plane with a bit, byte by byte.
void plane_fill_line(uint16_t segment, int line, int x1, int x2, bool bit) {
  for (int b = x1 / 8; b <= x2 / 8; ++b) {
    uint16_t offset = static_cast<uint16_t>(80 * line + b);
    uint8_t mask = span_mask(b, x1, x2);
    uint8_t old = machine::peek_byte(segment, offset);
    machine::poke_byte(segment, offset, static_cast<uint8_t>(bit ? old | mask : old & ~mask));
  }
}

// Fills a rectangle of pixels with a colour, on the access page.
void fill_rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  test_grcg();
  if (layer.current_mode == 0x03) return;
  if (layer.grcg_present) {
    grcg_on(colour);
    for (int line = y1; line <= y2; ++line) grcg_fill_line(line, x1, x2);
    machine::outp(port_grcg_mode, grcg_off);
    return;
  }
  int16_t bits = colour_bits(colour);
  for (int plane = 0; plane < 3; ++plane)
    for (int line = y1; line <= y2; ++line)
      plane_fill_line(plane_segments[plane], line, x1, x2, bits & (1 << plane));
}

// Clears the whole graphics screen to the background colour.
void graphics_clear() {
  std::array<int16_t, 4> saved_viewport = layer.viewport;
  bool saved_fill_pattern = layer.fill_pattern;
  layer.viewport = {0, 0, 639, 399};
  layer.fill_pattern = false;
  fill_rectangle(0, 0, 639, 399, layer.background_colour);
  layer.viewport = saved_viewport;
  layer.fill_pattern = saved_fill_pattern;
}

// Whether the current mode shows graphics with the text (51h, 54h, 55h).
bool text_and_graphics_mode() {
  return layer.current_mode == 0x51 || layer.current_mode == 0x54 || layer.current_mode == 0x55;
}

}  // namespace

int16_t graph_set_mode(int16_t mode) {
  initialise();
  if (mode == -1) mode = 0x03;
  if (mode == layer.current_mode) return -1;
  layer.current_mode = mode;
  const mode_entry* entry = nullptr;
  for (const mode_entry& m : modes)
    if (m.mode == mode) entry = &m;
  if (!entry) return 0;
  if (entry->needs_16_colours && layer.colour_count != 16) return 0;
  if (entry->needs_display_setting && layer.display_setting == 0) return 0;

  crt_call(entry->text_shown ? 0x0C : 0x0D);
  layer.shown_page = 0;
  layer.access_page = 0;
  layer.sixteen_colours = entry->palette == palette_kind::analog_16;
  layer.analog_palette = entry->palette == palette_kind::analog_8 || entry->palette == palette_kind::analog_16;
  if (entry->graphics_shown) {
    crt_call(0x40);
    crt_call(0x42, 0xC0);  // 640 x 400, colour, bank 0
    machine::outp(port_shown_page, layer.shown_page);
    machine::outp(port_access_page, layer.access_page);
    layer.draw_x = layer.draw_y = layer.origin_x = layer.origin_y = 0;
  } else {
    crt_call(0x41);
  }
  if (entry->palette == palette_kind::digital) {
    machine::outp(port_colour_mode, 0);
    load_digital_palette();
  } else if (entry->palette != palette_kind::unchanged) {
    machine::outp(port_colour_mode, 1);
    load_analog_palette(entry->palette == palette_kind::analog_8);
  }
  text_clear(0, 0, 79, 24);
  graphics_clear();
  return -1;
}

void graph_clear(int16_t code) {
  switch (code) {
    case 0:
      graphics_clear();
      text_clear(0, 0, 79, 24);
      break;
    case 1:
      fill_rectangle(layer.viewport[0], layer.viewport[1], layer.viewport[2], layer.viewport[3],
                     layer.background_colour);
      break;
    case 2:
      text_clear(layer.text_window[0], layer.text_window[1], layer.text_window[2], layer.text_window[3]);
      break;
    case 3:
      if (text_and_graphics_mode()) graphics_clear();
      break;
    case 4:
      if (text_and_graphics_mode()) text_clear(0, 0, 79, 24);
      break;
    default:
      break;
  }
}

void setup_video() {
  if (graph_set_mode(0x55) == 0) {
    std::printf("Video mode error !! \n");
    std::exit(1);
  }
}

void clear_screen(int16_t area) {
  switch (area) {
    case 0: graph_clear(4); break;
    case 1: graph_clear(3); break;
    case 2: graph_clear(0); break;
    default: std::printf("cls error \n"); break;
  }
}

void hide_graphics() {
  crt_call(0x41);
  machine::outp(port_palette_a8, 0);
  machine::outp(port_palette_aa, 0);
  machine::outp(port_palette_ac, 0);
  machine::outp(port_palette_ae, 0);
}

void show_graphics() { crt_call(0x40); }

}  // namespace tov
