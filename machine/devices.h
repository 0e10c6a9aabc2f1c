// The devices behind the CPU view: each part of the machine answers its own
// interrupts, ports and memory. cpu.cc routes every call to one of these.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

namespace tov::machine {

// Keyboard (keyboard.cc): INT 18h AH=00h key data read; INT 21h AH=08h
// character input without echo and AH=42h seek of a handle (standard input).
int keyboard_bios(const regs* in, regs* out);
int keyboard_dos(const regs* in, regs* out);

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

// Console driver services (console_driver.cc): INT DCh, CL=10h AH=03h
// places the cursor at DL column, DH line.
int console_service(const regs* in, regs* out);

// DOS file services (dos_services.cc): INT 21h AH=1Ah, 39h, 41h, 43h, 4Eh, 4Fh.
int dos_file_service(const regs* in, regs* out, const seg_regs* seg, const void* ds_dx);

}  // namespace tov::machine
