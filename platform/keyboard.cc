// Keyboard input through the keyboard BIOS (INT 18h) and DOS (INT 21h), with
// the module-level register blocks.
#include "platform/keyboard.h"

#include <cstdio>

#include "machine/interrupts_and_ports.h"
#include "machine/dos/stdin_stream.h"
#include "platform/register_blocks.h"
#include "platform/scan_codes.h"

namespace tov {

namespace {

// A special key of the mapped form: its scan code and its key code.
struct mapped_key {
  uint8_t scan;
  int16_t code;
};

constexpr mapped_key mapped_keys[] = {
    {scan::up, KEY_UP},   {scan::left, KEY_LEFT}, {scan::right, KEY_RIGHT}, {scan::down, KEY_DOWN},
    {scan::ins, KEY_INS}, {scan::del, KEY_DEL},   {scan::bs, KEY_BS},       {scan::help, KEY_HELP},
};

// The key code of the key that the last key read returned in AH and AL,
// or its character code.
int16_t mapped_value() {
  for (const mapped_key& k : mapped_keys)
    if (k.scan == outregs.h.ah) return k.code;
  return outregs.h.al;
}

}  // namespace

// INT 18h AH=00h; the scan code in AH, or the key code or the character
// code in AL.
int16_t read_key(int16_t mapped) {
  inregs.h.ah = 0x00;
  machine::int86(0x18, &inregs, &outregs);
  if (mapped == 0) return outregs.h.ah;
  return mapped_value();
}

// As read_key(1); typed text is the key without a key of its own.
int16_t read_typed_key(bool* text) {
  inregs.h.ah = 0x00;
  machine::int86(0x18, &inregs, &outregs);
  *text = outregs.h.ah == scan::text;
  return mapped_value();
}

// INT 21h AH=08h; the character in AL.
int16_t read_no_echo() {
  inregs.h.ah = 0x08;
  machine::segread(&segregs);
  machine::intdosx(&inregs, &outregs, &segregs, nullptr);
  return outregs.h.al;
}

// Empties the stream's buffer, clears its indicators, then INT 21h AH=42h
// moves handle 0 to offset 0 from the start.
void rewind_input() {
  machine::empty_stdin_buffer();
  std::clearerr(stdin);
  inregs.h.ah = 0x42;
  inregs.h.al = 0x00;
  inregs.x.bx = 0;
  inregs.x.cx = 0;
  inregs.x.dx = 0;
  machine::segread(&segregs);
  machine::intdosx(&inregs, &outregs, &segregs, nullptr);
}

}  // namespace tov
