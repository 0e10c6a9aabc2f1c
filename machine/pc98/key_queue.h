// The keyboard of the PC-98 as the BIOS sees it: PC-98 keys (a scan code
// and a character code) queued in the order typed, and the BIOS's key read,
// which waits for the next one. Where the keys come from (a terminal, a
// pipe, a test's script) is the host's business: it fills the queue when the
// BIOS finds it empty.
#pragma once

#include <cstdint>

namespace tov::machine {

// One PC-98 key.
struct pc98_key {
  uint8_t scan;       // scan code of the physical key, 0x00..0x7F
  uint8_t character;  // character code for the shift state, 0 when none
};

// Keys the queue holds at most; more are dropped.
inline constexpr int key_queue_size = 256;

// Appends a key (dropped when the queue is full).
void put_key(pc98_key key);

// Takes the oldest key; false when the queue is empty.
bool take_key(pc98_key* key);

// The oldest key without taking it; false when the queue is empty.
bool peek_key(pc98_key* key);

// True when no key is waiting.
bool key_queue_empty();

// Drops every key that is waiting.
void clear_key_queue();

// What the key read calls when the queue is empty: fills it with at least
// one key, or does not return (the run ends at the end of input).
using key_source = void (*)();
void set_key_source(key_source fill);

// Waits for the next key and takes it from the queue.
pc98_key next_key();

}  // namespace tov::machine
