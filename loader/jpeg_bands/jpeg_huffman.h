// The Huffman tables of a baseline JPEG's coded data, and the reading of
// its bits: a code up to 9 bits long is looked up at once, and a code with
// its extra bits up to 10 bits long gives its coefficient at once.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace tov::loader {

// Zigzag order to natural order (row * 8 + column).
inline constexpr int natural_order[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                          12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                          35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                          58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

inline constexpr int huffman_lookahead = 9;

// A code and its extra bits read at once: the bits they take together,
// the zero coefficients before the one they give, and its value.
inline constexpr int joined_lookahead = 10;
inline constexpr uint8_t end_of_block = 64;  // run of an end-of-block code
struct joined_code {
  uint8_t bits;  // 0 when the code and its extra bits take more than joined_lookahead
  uint8_t run;
  int16_t value;
};

// A Huffman table: short codes looked up at once, longer ones by length,
// as canonical codes are.
struct huffman {
  std::array<uint16_t, 1 << huffman_lookahead> fast;  // (length << 8) | symbol, 0 for a longer code
  std::array<int32_t, 17> maxcode;                    // the largest code of each length, -1 when none
  std::array<int32_t, 17> offset;                     // symbol index of a length's codes minus its first code
  std::array<uint8_t, 256> symbols;
  std::array<joined_code, 1 << joined_lookahead> joined;     // read as an AC table: symbol run << 4 | size
  std::array<joined_code, 1 << joined_lookahead> joined_dc;  // read as a DC table: symbol size
};

// Builds a table from libjpeg's counts of codes of each length and its
// symbols. Returns false for a table that is missing or cannot be.
bool build_huffman(const JHUFF_TBL* table, huffman& h);

// The 64 bits from bit position pos on, the first in the top bit.
inline uint64_t bits_at(const uint8_t* data, uint64_t pos) {
  uint64_t word;
  std::memcpy(&word, data + (pos >> 3), sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word << (pos & 7);
}

// The symbol that the bits in word start with and its code's length; -1
// for bits that are no code of the table.
inline int decode_symbol(const huffman& h, uint64_t word, int& length) {
  uint16_t entry = h.fast[word >> (64 - huffman_lookahead)];
  if (entry) {
    length = entry >> 8;
    return entry & 0xFF;
  }
  for (int l = huffman_lookahead + 1; l <= 16; ++l) {
    int32_t code = static_cast<int32_t>(word >> (64 - l));
    if (code <= h.maxcode[l]) {
      length = l;
      return h.symbols[static_cast<size_t>(code + h.offset[l]) & 0xFF];
    }
  }
  return -1;
}

// A coefficient from its s extra bits.
inline int extend(uint32_t value, int s) {
  return value < (1u << (s - 1)) ? static_cast<int>(value) - (1 << s) + 1 : static_cast<int>(value);
}

}  // namespace tov::loader
