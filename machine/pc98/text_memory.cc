// Text memory as the CPU sees it: character words at A000h (two bytes a
// cell, 160 bytes a line) and attribute bytes at A200h (the even byte of
// each cell).
#include "machine/pc98/display_state.h"
#include "machine/pc98/pc98_devices.h"

namespace tov::machine {

namespace {

// Cell index of a byte offset, or -1 outside the 80 x 25 cells.
int cell_of(uint16_t offset) {
  int cell = offset / 2;
  return cell < text_cells ? cell : -1;
}

}  // namespace

uint16_t text_peek_word(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(text_peek_byte(segment, offset) |
                               text_peek_byte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void text_poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
  text_poke_byte(segment, offset, static_cast<uint8_t>(value & 0xFF));
  text_poke_byte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t text_peek_byte(uint16_t segment, uint16_t offset) {
  int cell = cell_of(offset);
  if (cell < 0) return 0;
  display_state& d = display();
  if (segment == 0xA000)
    return static_cast<uint8_t>(offset & 1 ? d.text_chars[cell] >> 8 : d.text_chars[cell] & 0xFF);
  return offset & 1 ? 0 : d.text_attrs[cell];
}

void text_poke_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  int cell = cell_of(offset);
  if (cell < 0) return;
  display_state& d = display();
  if (segment == 0xA000) {
    uint16_t word = d.text_chars[cell];
    word = offset & 1 ? static_cast<uint16_t>((word & 0x00FF) | value << 8)
                      : static_cast<uint16_t>((word & 0xFF00) | value);
    d.text_chars[cell] = word;
  } else if (!(offset & 1)) {
    d.text_attrs[cell] = value;
  }
  ++d.text_generation;
}

}  // namespace tov::machine
