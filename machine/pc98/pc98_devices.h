// The devices of the PC-98 that the CPU view routes to: the keyboard and CRT
// BIOS, the graphics hardware's ports and planes, and text memory.
#pragma once

#include <cstdint>

#include "machine/pc98/registers.h"

namespace tov::machine {

// Keyboard BIOS (key_queue.cc): INT 18h AH=00h key data read.
int keyboard_bios(const regs* in, regs* out);

// CRT and graphics BIOS (graphics_hardware.cc): INT 18h AH=0Ch, 0Dh, 40h,
// 41h, 42h.
int crt_bios(const regs* in, regs* out);

// Graphics hardware (graphics_hardware.cc): ports 6Ah, 7Ch, 7Eh, A4h, A6h,
// A8h, AAh, ACh, AEh, and the plane memory at A800h, B000h, B800h, E000h.
void graphics_port_out(uint16_t port, uint8_t value);
uint8_t graphics_port_in(uint16_t port);
uint16_t graphics_peek_word(uint16_t segment, uint16_t offset);
void graphics_poke_word(uint16_t segment, uint16_t offset, uint16_t value);
uint8_t graphics_peek_byte(uint16_t segment, uint16_t offset);
void graphics_poke_byte(uint16_t segment, uint16_t offset, uint8_t value);

// Text memory (text_memory.cc): character words at A000h, attributes at A200h.
uint16_t text_peek_word(uint16_t segment, uint16_t offset);
void text_poke_word(uint16_t segment, uint16_t offset, uint16_t value);
uint8_t text_peek_byte(uint16_t segment, uint16_t offset);
void text_poke_byte(uint16_t segment, uint16_t offset, uint8_t value);

}  // namespace tov::machine
