// Fuzz target: the key decoder. The input is what a terminal or a pipe
// delivers. Every key must carry a scan code of the keyboard (00h-7Fh), the
// decoder must never write past its array, and bytes that arrive in two
// parts (cut anywhere, as a pipe may cut them, and what is left unfinished
// of the first part held to its bound) must give the same keys as the same
// bytes at once.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "machine/terminal/key_decoder.h"
#include "machine/terminal/terminal_input.h"
#include "machine/pc98/key_queue.h"

namespace {

using tov::machine::pc98_key;

// Decodes as the keyboard does for a stream: units while more may follow,
// then, at the end of the input, what is left.
std::vector<pc98_key> decode_in_two_parts(std::string_view bytes, size_t cut) {
  std::vector<pc98_key> keys(bytes.size() * 8 + 16);
  tov::machine::key_sink sink{keys.data(), static_cast<int>(keys.size()), 0};
  std::string pending(bytes.substr(0, cut));
  size_t used = 0;
  for (;;) {  // the first part, more to come
    if (used == pending.size()) break;
    const int n = tov::machine::decode_unit(std::string_view(pending).substr(used), false, sink);
    TOV_FUZZ_CHECK(n >= 0 && used + static_cast<size_t>(n) <= pending.size());
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  pending.erase(0, used);
  tov::machine::bound_unfinished(pending);
  TOV_FUZZ_CHECK(pending.size() <= static_cast<size_t>(tov::machine::max_sequence_bytes));
  pending.append(bytes.substr(cut));
  used = 0;
  while (used < pending.size()) {  // the rest, and then the end of input
    const int n = tov::machine::decode_unit(std::string_view(pending).substr(used), true, sink);
    TOV_FUZZ_CHECK(n >= 1 && used + static_cast<size_t>(n) <= pending.size());
    used += static_cast<size_t>(n);
  }
  keys.resize(static_cast<size_t>(sink.count));
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t cut = data[0] % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The whole input at once, into an array with a guard behind it.
  const int capacity = static_cast<int>(bytes.size()) * 8 + 16;
  std::vector<pc98_key> keys(static_cast<size_t>(capacity) + 4, pc98_key{0xEE, 0xEE});
  const int count = tov::machine::decode_keys(bytes, keys.data(), capacity);
  TOV_FUZZ_CHECK(count >= 0 && count <= capacity);
  for (int k = 0; k < count; ++k) TOV_FUZZ_CHECK(keys[static_cast<size_t>(k)].scan <= 0x7F);
  for (int k = capacity; k < capacity + 4; ++k)
    TOV_FUZZ_CHECK(keys[static_cast<size_t>(k)].scan == 0xEE);

  // A small array: keys beyond it are dropped, never written past it.
  pc98_key few[3 + 2];
  std::memset(few, 0xEE, sizeof few);
  const int some = tov::machine::decode_keys(bytes, few, 3);
  TOV_FUZZ_CHECK(some >= 0 && some <= 3);
  TOV_FUZZ_CHECK(few[3].scan == 0xEE && few[4].scan == 0xEE);

  const std::vector<pc98_key> parts = decode_in_two_parts(bytes, cut < bytes.size() ? cut : bytes.size());
  TOV_FUZZ_CHECK(static_cast<int>(parts.size()) == count);
  for (int k = 0; k < count; ++k) {
    TOV_FUZZ_CHECK(parts[static_cast<size_t>(k)].scan == keys[static_cast<size_t>(k)].scan);
    TOV_FUZZ_CHECK(parts[static_cast<size_t>(k)].character == keys[static_cast<size_t>(k)].character);
  }
  return 0;
}
