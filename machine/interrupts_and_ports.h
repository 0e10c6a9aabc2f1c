// The CPU-side view of the emulated PC-98: register blocks, software
// interrupts, I/O ports and the memory words of the display hardware.
// The platform layer calls these exactly where the original calls INT, OUT,
// IN and far memory; this host answers them on Linux.
#pragma once

#include <cstdint>

#include "machine/pc98/registers.h"

namespace tov::machine {

// Reads the current segment registers.
void segread(seg_regs* seg);

// INT 18h (keyboard and CRT BIOS) and INT DCh (console driver services).
// Returns AX of the output block.
int int86(int intno, const regs* in, regs* out);

// INT 21h (DOS). ds_dx is the host pointer that stands for DS:DX; calls that
// take no pointer pass nullptr. Returns AX of the output block.
int intdosx(const regs* in, regs* out, const seg_regs* seg, const void* ds_dx);

// I/O ports.
void outp(uint16_t port, uint8_t value);
uint8_t inp(uint16_t port);

// Memory of the display hardware: text memory at A000h and A200h, graphics
// planes at A800h, B000h, B800h and E000h. Other segments read 0 and ignore
// writes.
uint16_t peek_word(uint16_t segment, uint16_t offset);
void poke_word(uint16_t segment, uint16_t offset, uint16_t value);
uint8_t peek_byte(uint16_t segment, uint16_t offset);
void poke_byte(uint16_t segment, uint16_t offset, uint8_t value);

// Interrupt mask; nothing on this host interrupts, so these only record.
void disable_interrupts();
void enable_interrupts();

}  // namespace tov::machine
