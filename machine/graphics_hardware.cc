// The graphics hardware: planes, graphic charger, palettes, CRT BIOS.
#include "machine/devices.h"

namespace tov::machine {

int crt_bios(const regs*, regs* out) { return out->x.ax; }
void graphics_port_out(uint16_t, uint8_t) {}
uint8_t graphics_port_in(uint16_t) { return 0xFF; }
uint16_t graphics_peek_word(uint16_t, uint16_t) { return 0; }
void graphics_poke_word(uint16_t, uint16_t, uint16_t) {}
uint8_t graphics_peek_byte(uint16_t, uint16_t) { return 0; }
void graphics_poke_byte(uint16_t, uint16_t, uint8_t) {}

}  // namespace tov::machine
