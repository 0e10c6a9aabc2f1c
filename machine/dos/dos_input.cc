// DOS input from standard input: INT 21h AH=08h (a character without echo,
// from the machine's one key queue) and AH=42h on handle 0 (the seek that
// the runtime's stream rewind makes).
#include <csignal>
#include <cstdint>

#include "machine/dos/dos_calls.h"
#include "machine/dos/dos_errors.h"
#include "machine/pc98/key_queue.h"
#include "machine/pc98/scan_codes.h"
#include "machine/pc98/sjis.h"

namespace tov::machine {

namespace {

// The character of CTRL-C, which DOS character input answers with its break.
constexpr uint8_t ctrl_c = 0x03;

// INT 21h AH=42h on handle 0. Standard input is read once, from the start
// to its end, whatever it is: a terminal, a pipe, a test's script, and a
// file of keys too, which seeking back would make replay the keys already
// used at every prompt, for ever. So the call succeeds with no effect, as
// on a DOS device, and the keys read ahead stay for the next read.
int seek_input(const regs* in, regs* out) {
  if (in->x.bx != 0) return fail_with(out, dos_invalid_handle);
  if (in->h.al > 2) return fail_with(out, dos_invalid_function);
  out->x.ax = out->x.dx = 0;
  return out->x.ax;
}

// True for the first byte of a typed two-byte character.
bool starts_typed_character(const pc98_key& key) {
  return key.scan == scan::text && is_sjis_lead(key.character);
}

}  // namespace

int dos_input_service(const regs* in, regs* out) {
  if (in->h.ah == 0x42) return seek_input(in, out);
  const pc98_key key = next_key();
  if (key.character == ctrl_c) std::raise(SIGINT);
  // A two-byte character typed at a key wait is one key press: its second
  // byte goes with the first rather than reaching the next read alone.
  pc98_key second;
  if (starts_typed_character(key) && peek_key(&second) && second.scan == scan::text)
    take_key(&second);
  out->h.al = key.character;
  return out->x.ax;
}

}  // namespace tov::machine
