// Writing the picture through the machine's ports, memory and BIOS.
#include "loader/machine_output.h"

#include "machine/interrupts_and_ports.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/full_colour_layer.h"

namespace tov::loader {

namespace m = tov::machine;

namespace {

constexpr uint16_t plane_segments[4] = {0xA800, 0xB000, 0xB800, 0xE000};

// INT 18h with AH (and CH) set.
void crt_call(uint8_t ah, uint8_t ch = 0) {
  m::regs in{}, out{};
  in.h.ah = ah;
  in.h.ch = ch;
  m::int86(0x18, &in, &out);
}

}  // namespace

bool machine_has_sixteen_colours() {
  m::outp(0x7C, 0x00);  // graphic charger off, so the word is the plane's own
  m::outp(0xA6, 0);
  uint16_t saved = m::peek_word(0xE000, 0);
  m::poke_word(0xE000, 0, 0x1234);
  bool present = m::peek_word(0xE000, 0) == 0x1234;
  m::poke_word(0xE000, 0, saved);
  return present;
}

void show_on_machine(const indexed_picture& picture, const picture_planes& planes, bool sixteen) {
  m::outp(0x7C, 0x00);  // graphic charger off: plain writes
  m::outp(0x6A, 1);     // 16-colour (analog palette) mode
  m::outp(0xA6, 0);     // access page 0
  m::outp(0xA4, 0);     // show page 0
  int plane_count = sixteen ? 4 : 3;
  for (int p = 0; p < plane_count; ++p)
    for (int offset = 0; offset < plane_size; offset += 2)
      m::poke_word(plane_segments[p], static_cast<uint16_t>(offset),
                   static_cast<uint16_t>(planes[p][offset] | planes[p][offset + 1] << 8));
  for (int entry = 0; entry < max_colours; ++entry) {
    uint16_t word = picture.palette[entry];
    m::outp(0xA8, static_cast<uint8_t>(entry));
    m::outp(0xAE, static_cast<uint8_t>(word & 0x0F));         // blue
    m::outp(0xAC, static_cast<uint8_t>((word >> 4) & 0x0F));  // red
    m::outp(0xAA, static_cast<uint8_t>((word >> 8) & 0x0F));  // green
  }
  crt_call(0x42, 0xC0);  // 640 x 400, colour, bank 0
  crt_call(0x40);        // graphics display on
}

static_assert(screen_width == m::graphics_width && screen_height == m::graphics_height,
              "the full-colour layer holds the fitted screen as it is");

void hand_full_colour(const fitted_picture& picture, bool full) {
  if (full) m::leave_full_colour(picture.rgb.data());
  else m::drop_full_colour();
}

}  // namespace tov::loader
