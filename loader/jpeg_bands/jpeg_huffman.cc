// Building a JPEG's Huffman tables and their joined codes.
#include "loader/jpeg_bands/jpeg_huffman.h"

namespace tov::loader {

namespace {

// Fills a table's joined codes: for every joined_lookahead bits, the code
// they start with and its extra bits when both fit, read as an AC code
// (run and size) and as a DC code (size).
void join_codes(huffman& h) {
  for (uint32_t bits = 0; bits < (1u << joined_lookahead); ++bits) {
    const uint64_t word = static_cast<uint64_t>(bits) << (64 - joined_lookahead);
    int length = 0;
    const int symbol = decode_symbol(h, word, length);
    h.joined[bits] = joined_code{0, 0, 0};
    h.joined_dc[bits] = joined_code{0, 0, 0};
    if (symbol < 0 || length > joined_lookahead) continue;
    const int left = joined_lookahead - length;
    auto extra = [&](int size) {
      return extend(static_cast<uint32_t>((bits >> (left - size)) & ((1u << size) - 1)), size);
    };
    const int run = symbol >> 4, size = symbol & 15;
    if (size == 0) {
      // End of block, or sixteen zeros (taken as a zero at the sixteenth).
      h.joined[bits] = joined_code{static_cast<uint8_t>(length), static_cast<uint8_t>(run == 15 ? 15 : end_of_block), 0};
    } else if (size <= left) {
      h.joined[bits] = joined_code{static_cast<uint8_t>(length + size), static_cast<uint8_t>(run),
                                   static_cast<int16_t>(extra(size))};
    }
    if (symbol == 0)
      h.joined_dc[bits] = joined_code{static_cast<uint8_t>(length), 0, 0};
    else if (symbol <= left)
      h.joined_dc[bits] = joined_code{static_cast<uint8_t>(length + symbol), 0, static_cast<int16_t>(extra(symbol))};
  }
}

}  // namespace

bool build_huffman(const JHUFF_TBL* table, huffman& h) {
  if (!table) return false;
  h.fast.fill(0);
  h.maxcode.fill(-1);
  h.offset.fill(0);
  h.symbols.fill(0);
  int code = 0, k = 0;
  for (int length = 1; length <= 16; ++length) {
    int n = table->bits[length];
    if (k + n > 256 || code + n > (1 << length)) return false;
    h.offset[length] = k - code;
    for (int i = 0; i < n; ++i, ++k, ++code) {
      h.symbols[k] = table->huffval[k];
      if (length <= huffman_lookahead) {
        int first = code << (huffman_lookahead - length), count = 1 << (huffman_lookahead - length);
        for (int f = 0; f < count; ++f)
          h.fast[first + f] = static_cast<uint16_t>(length << 8 | table->huffval[k]);
      }
    }
    if (n) h.maxcode[length] = code - 1;
    code <<= 1;
  }
  join_codes(h);
  return true;
}

}  // namespace tov::loader
