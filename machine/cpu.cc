// The CPU-side view of the machine: dispatch of interrupts, ports, memory.
#include "machine/cpu.h"

namespace tov::machine {

void segread(seg_regs* seg) { seg->es = seg->cs = seg->ss = seg->ds = data_segment; }
int int86(int, const regs*, regs* out) { return out->x.ax; }
int intdosx(const regs*, regs* out, const seg_regs*, const void*) { return out->x.ax; }
void outp(uint16_t, uint8_t) {}
uint8_t inp(uint16_t) { return 0; }
uint16_t peek_word(uint16_t, uint16_t) { return 0; }
void poke_word(uint16_t, uint16_t, uint16_t) {}
uint8_t peek_byte(uint16_t, uint16_t) { return 0; }
void poke_byte(uint16_t, uint16_t, uint8_t) {}
void disable_interrupts() {}
void enable_interrupts() {}

}  // namespace tov::machine
