// The keyboard buffer and the BIOS key read: a ring of keys, filled by the
// host's key source whenever a read finds it empty.
#include "machine/pc98/key_queue.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "machine/pc98/pc98_devices.h"

namespace tov::machine {

namespace {

// The keys typed and not yet read.
struct key_ring {
  std::array<pc98_key, key_queue_size> keys;
  int head;   // index of the oldest key
  int count;  // keys waiting
};

key_ring ring = {{}, 0, 0};
key_source source = nullptr;

}  // namespace

void put_key(pc98_key key) {
  if (ring.count == key_queue_size) return;
  ring.keys[(ring.head + ring.count) % key_queue_size] = key;
  ++ring.count;
}

bool take_key(pc98_key* key) {
  if (ring.count == 0) return false;
  *key = ring.keys[ring.head];
  ring.head = (ring.head + 1) % key_queue_size;
  --ring.count;
  return true;
}

bool peek_key(pc98_key* key) {
  if (ring.count == 0) return false;
  *key = ring.keys[ring.head];
  return true;
}

bool key_queue_empty() { return ring.count == 0; }

void clear_key_queue() { ring.head = ring.count = 0; }

void set_key_source(key_source fill) { source = fill; }

pc98_key next_key() {
  pc98_key key;
  while (!take_key(&key)) {
    if (!source) {
      std::fputs("tov: no keyboard\n", stderr);
      std::exit(1);
    }
    source();
  }
  return key;
}

// INT 18h AH=00h: waits for a key; AH its scan code, AL its character code.
int keyboard_bios(const regs*, regs* out) {
  const pc98_key key = next_key();
  out->h.ah = key.scan;
  out->h.al = key.character;
  return out->x.ax;
}

}  // namespace tov::machine
