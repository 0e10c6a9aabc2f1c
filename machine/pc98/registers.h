// The CPU's register blocks as the BIOS, DOS and the devices see them: the
// six general registers as words or bytes, the carry flag on return, and the
// segment registers.
#pragma once

#include <cstdint>

namespace tov::machine {

// The six general registers as 16-bit words, and the carry flag on return.
struct word_regs {
  uint16_t ax, bx, cx, dx, si, di;
  uint16_t cflag;  // 1 when the call returned with the carry set
};

// The same registers addressed as bytes (little-endian: AL before AH).
struct byte_regs {
  uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};

// One register block, addressable both ways.
union regs {
  word_regs x;
  byte_regs h;
};

// The segment registers.
struct seg_regs {
  uint16_t es, cs, ss, ds;
};

// The value every segment register holds: the system's one data segment.
inline constexpr uint16_t data_segment = 0x1000;

// Returns with the carry set and the error code in AX.
inline int fail_with(regs* out, uint16_t code) {
  out->x.cflag = 1;
  out->x.ax = code;
  return out->x.ax;
}

// Returns with the carry clear.
inline int succeed_with(regs* out) {
  out->x.cflag = 0;
  return out->x.ax;
}

}  // namespace tov::machine
