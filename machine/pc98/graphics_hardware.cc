// The graphics hardware: four planes in two pages, the graphic charger, the
// analog and digital palettes, the colour mode, and the CRT BIOS display
// switches. Every change that alters what is seen raises the graphics
// generation, so that the presenter knows to draw the graphics layer again.
#include "machine/pc98/graphics_hardware.h"

#include "machine/pc98/display_state.h"
#include "machine/pc98/pc98_devices.h"

namespace tov::machine {

namespace {

// Bits of the graphic charger's mode register (port 7Ch).
constexpr uint8_t grcg_enable = 0x80;     // charger on
constexpr uint8_t grcg_rmw = 0x40;        // read-modify-write (else tile write)
constexpr uint8_t grcg_plane_off = 0x0F;  // bit n set: plane n is left alone

// The plane that a graphics segment addresses, or -1.
int plane_of(uint16_t segment) {
  switch (segment) {
    case 0xA800: return 0;
    case 0xB000: return 1;
    case 0xB800: return 2;
    case 0xE000: return 3;
    default: return -1;
  }
}

// Whether a plane exists on this machine (the fourth only with 16 colours).
bool plane_present(const display_state& d, int plane) { return plane < 3 || d.sixteen_colours; }

// Raises the graphics generation.
void changed(display_state& d) { ++d.graphics_generation; }

// Raises the graphics generation and that of the shown planes: what they
// hold is no longer what a full-colour picture left with them stood for.
void planes_changed(display_state& d) {
  changed(d);
  ++d.planes_generation;
}

// Sets one byte of a plane of the access page; a change on the shown page
// raises the generations.
void store(display_state& d, int plane, uint16_t offset, uint8_t value) {
  uint8_t& cell = d.planes[d.access_page][plane][offset];
  if (cell == value) return;
  cell = value;
  if (d.access_page == d.shown_page) planes_changed(d);
}

// Sets a byte of a value that is seen, raising the generation when it changes.
template <typename T>
void set_seen(display_state& d, T& field, T value) {
  if (field == value) return;
  field = value;
  changed(d);
}

// A byte written by the CPU at a plane address, through the charger when it
// is on.
void write_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  int plane = plane_of(segment);
  if (plane < 0 || offset >= plane_bytes) return;
  display_state& d = display();
  if (!(d.grcg_mode & grcg_enable)) {
    if (plane_present(d, plane)) store(d, plane, offset, value);
    return;
  }
  // The charger writes every enabled plane, whichever plane was addressed:
  // in read-modify-write mode its tile at the bits set in the value, in tile
  // write mode the whole tile.
  for (int p = 0; p < plane_count; ++p) {
    if ((d.grcg_mode & (1 << p)) || !plane_present(d, p)) continue;
    uint8_t old = d.planes[d.access_page][p][offset];
    uint8_t tile = d.grcg_tiles[p];
    uint8_t next = d.grcg_mode & grcg_rmw ? static_cast<uint8_t>((old & ~value) | (tile & value)) : tile;
    store(d, p, offset, next);
  }
}

// A byte read by the CPU at a plane address. With the charger in tile write
// mode the read compares: a bit is set where every enabled plane equals its
// tile. Otherwise the addressed plane's byte; FFh where no plane is.
uint8_t read_byte(uint16_t segment, uint16_t offset) {
  int plane = plane_of(segment);
  if (plane < 0 || offset >= plane_bytes) return 0xFF;
  display_state& d = display();
  if ((d.grcg_mode & grcg_enable) && !(d.grcg_mode & grcg_rmw)) {
    uint8_t same = 0xFF;
    for (int p = 0; p < plane_count; ++p) {
      if ((d.grcg_mode & (1 << p)) || !plane_present(d, p)) continue;
      same &= static_cast<uint8_t>(~(d.planes[d.access_page][p][offset] ^ d.grcg_tiles[p]));
    }
    return same;
  }
  if (!plane_present(d, plane)) return 0xFF;
  return d.planes[d.access_page][plane][offset];
}

// A write to one of the palette ports A8h, AAh, ACh, AEh (which = 0..3), in
// whichever colour mode port 6Ah selects.
void palette_out(display_state& d, int which, uint8_t value) {
  if (!d.colour_mode) {
    set_seen(d, d.digital_palette[which], static_cast<uint8_t>(value & 0x77));
    return;
  }
  if (which == 0) {
    d.palette_index = value & 0x0F;
    return;
  }
  // AAh green (bits 8..11), ACh red (4..7), AEh blue (0..3).
  static constexpr int shift[4] = {0, 8, 4, 0};
  uint16_t& entry = d.analog_palette[d.palette_index];
  uint16_t mask = static_cast<uint16_t>(0x0F << shift[which]);
  set_seen(d, entry, static_cast<uint16_t>((entry & ~mask) | ((value & 0x0F) << shift[which])));
}

}  // namespace

// INT 18h: 0Ch text display on, 0Dh off, 40h graphics display on, 41h off,
// 42h display area and colour from CH.
int crt_bios(const regs* in, regs* out) {
  display_state& d = display();
  switch (in->h.ah) {
    case 0x0C:
    case 0x0D:
      if (d.text_display_on != (in->h.ah == 0x0C)) {
        d.text_display_on = in->h.ah == 0x0C;
        ++d.text_generation;
        changed(d);
      }
      break;
    case 0x40: set_seen(d, d.graphics_display_on, uint8_t{1}); break;
    case 0x41: set_seen(d, d.graphics_display_on, uint8_t{0}); break;
    case 0x42: set_seen(d, d.display_area, in->h.ch); break;
    default: break;
  }
  return out->x.ax;
}

// Port writes: 6Ah colour mode, 7Ch charger mode, 7Eh charger tiles in turn,
// A4h shown page, A6h access page, A8h to AEh palette.
void graphics_port_out(uint16_t port, uint8_t value) {
  display_state& d = display();
  switch (port) {
    case 0x6A:
      if (value <= 1 && d.colour_mode != value) {
        d.colour_mode = value;
        planes_changed(d);  // the fourth plane is read, or no longer
      }
      break;
    case 0x7C:
      d.grcg_mode = value;
      d.grcg_tile_next = 0;
      break;
    case 0x7E:
      d.grcg_tiles[d.grcg_tile_next % plane_count] = value;
      d.grcg_tile_next = static_cast<uint8_t>((d.grcg_tile_next + 1) % plane_count);
      break;
    case 0xA4:
      if (d.shown_page != (value & 1)) {
        d.shown_page = value & 1;
        planes_changed(d);
      }
      break;
    case 0xA6: d.access_page = value & 1; break;
    case 0xA8: palette_out(d, 0, value); break;
    case 0xAA: palette_out(d, 1, value); break;
    case 0xAC: palette_out(d, 2, value); break;
    case 0xAE: palette_out(d, 3, value); break;
    default: break;
  }
}

// Port reads: nothing of the graphics hardware answers; FFh.
uint8_t graphics_port_in(uint16_t) { return 0xFF; }

uint16_t graphics_peek_word(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(read_byte(segment, offset) |
                               read_byte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void graphics_poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
  write_byte(segment, offset, static_cast<uint8_t>(value & 0xFF));
  write_byte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t graphics_peek_byte(uint16_t segment, uint16_t offset) { return read_byte(segment, offset); }

void graphics_poke_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  write_byte(segment, offset, value);
}

int pixel_colour(int x, int y) {
  if (x < 0 || x >= 640 || y < 0 || y >= 400) return 0;
  const display_state& d = display();
  int offset = y * 80 + x / 8;
  int bit = 7 - x % 8;
  int planes = d.sixteen_colours && d.colour_mode ? 4 : 3;
  int colour = 0;
  for (int p = 0; p < planes; ++p) colour |= ((d.planes[d.shown_page][p][offset] >> bit) & 1) << p;
  return colour;
}

uint16_t colour_levels(int colour_number) {
  const display_state& d = display();
  if (d.colour_mode) return d.analog_palette[colour_number & 0x0F] & 0x0FFF;
  // Digital: which port byte and nibble hold each of the entries 0..7.
  static constexpr int port_of[8] = {3, 1, 2, 0, 3, 1, 2, 0};
  int entry = colour_number & 7;
  uint8_t packed = d.digital_palette[port_of[entry]];
  int digital = (entry < 4 ? packed >> 4 : packed) & 7;  // blue 1, red 2, green 4
  return static_cast<uint16_t>((digital & 4 ? 0xF00 : 0) | (digital & 2 ? 0x0F0 : 0) |
                               (digital & 1 ? 0x00F : 0));
}

}  // namespace tov::machine
