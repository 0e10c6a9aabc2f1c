// The machine's display state: text memory, graphics memory, palettes, ports
// and display switches, in one plain record. On a real run it lives in memory
// that child programs (the picture loader) share, so that what a viewer
// leaves in graphics memory is there when it ends (the host's display
// sharing); a test machine keeps it in private memory. Beside the planes it
// holds the host's one addition to the hardware: a layer of the picture in
// full colour, which a loader may leave with the planes it wrote, and which
// counts only while those planes are still what is shown.
#pragma once

#include <cstdint>

namespace tov::machine {

inline constexpr int text_columns = 80;
inline constexpr int text_lines = 25;
inline constexpr int text_cells = text_columns * text_lines;
inline constexpr int plane_bytes = 80 * 400;  // one plane of one page
inline constexpr int graphics_pages = 2;
inline constexpr int plane_count = 4;  // blue, red, green, fourth
inline constexpr int graphics_width = 640;   // pixels of the graphics layer
inline constexpr int graphics_height = 400;

// Attribute bits of a text cell.
inline constexpr uint8_t attr_shown = 0x01;
inline constexpr uint8_t attr_blink = 0x02;
inline constexpr uint8_t attr_reverse = 0x04;
inline constexpr uint8_t attr_underline = 0x08;
inline constexpr uint8_t attr_colour_mask = 0xE0;  // bits 7..5: G R B
inline constexpr uint8_t attr_normal = 0xE1;      // white, shown

struct display_state {
  uint32_t magic;    // display_magic once initialised
  uint32_t version;  // layout version of this record

  // Text layer.
  uint16_t text_chars[text_cells];  // character words (A000h)
  uint8_t text_attrs[text_cells];   // attribute bytes (A200h, even addresses)
  int16_t cursor_column;            // 0..79
  int16_t cursor_row;               // 0..24
  uint8_t cursor_visible;           // 1 shown, 0 hidden
  uint8_t current_attr;             // attribute given to printed characters
  uint8_t function_line_visible;    // 1 while the function-key line shows
  uint8_t text_display_on;          // INT 18h 0Ch / 0Dh

  // Graphics layer.
  uint8_t planes[graphics_pages][plane_count][plane_bytes];
  uint8_t sixteen_colours;   // the machine has the fourth plane (16 colours)
  uint8_t colour_mode;       // port 6Ah: 1 analog 16 colours, 0 digital 8
  uint8_t shown_page;        // port A4h
  uint8_t access_page;       // port A6h
  uint8_t graphics_display_on;  // INT 18h 40h / 41h
  uint8_t display_area;      // INT 18h 42h CH
  uint8_t grcg_mode;         // port 7Ch
  uint8_t grcg_tiles[plane_count];  // port 7Eh, written in turn
  uint8_t grcg_tile_next;    // which tile the next 7Eh write sets
  uint8_t palette_index;     // port A8h in analog mode
  uint16_t analog_palette[16];   // green bits 8..11, red 4..7, blue 0..3
  uint8_t digital_palette[4];    // ports A8h, AAh, ACh, AEh in digital mode
  uint8_t interrupts_disabled;

  // Change counters, raised by every write, so the presenter knows what to
  // draw again. planes_generation moves only with what the shown planes
  // hold (a plane written, the shown page or the colour mode switched), not
  // with the palette or the display switches.
  uint32_t text_generation;
  uint32_t graphics_generation;
  uint32_t planes_generation;

  // The picture in full colour (red, green, blue bytes, row after row) that
  // a loader left beside the planes, and the planes_generation it was made
  // with: it stands for the planes only while that is still the planes'
  // generation (0: none). Any other write of the planes (a clear, another
  // viewer) leaves it behind.
  uint32_t full_colour_planes;
  uint8_t full_colour[graphics_height][graphics_width][3];
};

inline constexpr uint32_t display_magic = 0x39383031;  // "1089"
inline constexpr uint32_t display_version = 2;

// The display state in use: the one attach_display set, else private
// memory of this process, allocated once and reset on first use.
display_state& display();

// Puts the display state in private memory of this process (test machines).
void use_private_display();

// Makes state the display state in use (a shared mapping of the host's).
void attach_display(display_state* state);

// The display state of a machine just switched on: blank text memory (code 0,
// attribute E1h), cursor at the top left and shown, graphics memory, palette
// and ports 0, text display on; sixteen_colours as given.
void reset_display(bool sixteen_colours);

}  // namespace tov::machine
