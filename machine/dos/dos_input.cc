// DOS input from standard input: INT 21h AH=08h (a character without echo,
// from the machine's one key queue) and AH=42h on handle 0 (the seek that
// the runtime's stream rewind makes). The seek's system calls go through
// the file layer.
#include <csignal>
#include <cstdint>

#include "machine/dos/dos_calls.h"
#include "machine/dos/dos_errors.h"
#include "machine/host/file_calls.h"
#include "machine/host/terminal_input.h"
#include "machine/pc98/key_queue.h"

namespace tov::machine {

namespace {

// The character of CTRL-C, which DOS character input answers with its break.
constexpr uint8_t ctrl_c = 0x03;

// INT 21h AH=42h on handle 0: moves a file on standard input to offset CX:DX
// from the origin in AL (0 start, 1 current, 2 end) and drops what was read
// ahead of it. A terminal, a pipe and a test's script do not move; the call
// succeeds with no effect, as on a DOS device.
int seek_input(const regs* in, regs* out) {
  if (in->x.bx != 0) return fail_with(out, dos_invalid_handle);
  if (in->h.al > 2) return fail_with(out, dos_invalid_function);
  out->x.ax = out->x.dx = 0;
  file_status st;
  if (!keyboard_reads_descriptor() || fs_fstat(0, &st) != 0 || st.kind != file_kind::regular)
    return out->x.ax;
  long offset = static_cast<int32_t>(static_cast<uint32_t>(in->x.cx) << 16 | in->x.dx);
  static constexpr int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // The bytes read ahead are not yet consumed: the current position is
  // where the decoder stands.
  if (in->h.al == 1) offset -= static_cast<long>(keyboard_read_ahead());
  const long at = fs_lseek(0, offset, origins[in->h.al]);
  if (at < 0) return fail_with(out, dos_invalid_function);
  keyboard_input_moved();
  out->x.ax = static_cast<uint16_t>(at & 0xFFFF);
  out->x.dx = static_cast<uint16_t>(at >> 16 & 0xFFFF);
  return out->x.ax;
}

}  // namespace

int dos_input_service(const regs* in, regs* out) {
  if (in->h.ah == 0x42) return seek_input(in, out);
  const pc98_key key = next_key();
  if (key.character == ctrl_c) std::raise(SIGINT);
  out->h.al = key.character;
  return out->x.ax;
}

}  // namespace tov::machine
