// The CPU-side view of the machine: routes interrupts, ports and memory to
// the device that answers them.
#include "machine/interrupts_and_ports.h"

#include <cstdio>

#include "machine/dos/dos_calls.h"
#include "machine/machine_start.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/pc98_devices.h"

namespace tov::machine {

namespace {

bool is_text_segment(uint16_t segment) { return segment == 0xA000 || segment == 0xA200; }

bool is_graphics_segment(uint16_t segment) {
  return segment == 0xA800 || segment == 0xB000 || segment == 0xB800 || segment == 0xE000;
}

}  // namespace

void segread(seg_regs* seg) { seg->es = seg->cs = seg->ss = seg->ds = data_segment; }

int int86(int intno, const regs* in, regs* out) {
  if (intno == 0x18 || intno == 0xDC) screen_needed();
  std::fflush(stdout);  // what was printed reaches the console before the call
  *out = *in;
  out->x.cflag = 0;
  if (intno == 0x18) {
    if (in->h.ah == 0x00) return keyboard_bios(in, out);
    return crt_bios(in, out);
  }
  if (intno == 0xDC) return console_service(in, out);
  return out->x.ax;
}

int intdosx(const regs* in, regs* out, const seg_regs* seg, const void* ds_dx) {
  std::fflush(stdout);
  *out = *in;
  out->x.cflag = 0;
  if (in->h.ah == 0x08 || in->h.ah == 0x42) return dos_input_service(in, out);
  return dos_file_service(in, out, seg, ds_dx);
}

// The display's ports: the screen is needed from here on.
void outp(uint16_t port, uint8_t value) {
  screen_needed();
  graphics_port_out(port, value);
}

uint8_t inp(uint16_t port) {
  screen_needed();
  return graphics_port_in(port);
}

// The display's memory: the screen is needed from here on. Text memory is
// also written by the console driver: what was printed reaches it first.
uint16_t peek_word(uint16_t segment, uint16_t offset) {
  if (is_text_segment(segment) || is_graphics_segment(segment)) screen_needed();
  if (is_text_segment(segment)) {
    std::fflush(stdout);
    return text_peek_word(segment, offset);
  }
  if (is_graphics_segment(segment)) return graphics_peek_word(segment, offset);
  return 0;
}

void poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
  if (is_text_segment(segment) || is_graphics_segment(segment)) screen_needed();
  if (is_text_segment(segment)) {
    std::fflush(stdout);
    text_poke_word(segment, offset, value);
  } else if (is_graphics_segment(segment)) graphics_poke_word(segment, offset, value);
}

uint8_t peek_byte(uint16_t segment, uint16_t offset) {
  if (is_text_segment(segment) || is_graphics_segment(segment)) screen_needed();
  if (is_text_segment(segment)) {
    std::fflush(stdout);
    return text_peek_byte(segment, offset);
  }
  if (is_graphics_segment(segment)) return graphics_peek_byte(segment, offset);
  return 0;
}

void poke_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  if (is_text_segment(segment) || is_graphics_segment(segment)) screen_needed();
  if (is_text_segment(segment)) {
    std::fflush(stdout);
    text_poke_byte(segment, offset, value);
  } else if (is_graphics_segment(segment)) graphics_poke_byte(segment, offset, value);
}

void disable_interrupts() { display().interrupts_disabled = 1; }
void enable_interrupts() { display().interrupts_disabled = 0; }

}  // namespace tov::machine
