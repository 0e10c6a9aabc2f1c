// The PNG writer: signature, header, palette, one IDAT of unfiltered rows of
// packed nibbles (the left pixel in the high one), end. zlib's fastest level:
// on dithered pictures of 16 colours its output is within a few percent of
// the default level's, in a fifth of the time.
#include "machine/present/png_writer.h"

#include <zlib.h>

#include <vector>

namespace tov::machine {

namespace {

// Appends a 32-bit big-endian number.
void append_u32(std::string* out, uint32_t v) {
  *out += static_cast<char>(v >> 24);
  *out += static_cast<char>(v >> 16);
  *out += static_cast<char>(v >> 8);
  *out += static_cast<char>(v);
}

// Appends a chunk: length, type, data, and the CRC of type and data.
void append_chunk(std::string* out, const char* type, const unsigned char* data, size_t size) {
  append_u32(out, static_cast<uint32_t>(size));
  const size_t start = out->size();
  out->append(type, 4);
  out->append(reinterpret_cast<const char*>(data), size);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out->data() + start), static_cast<uInt>(size + 4));
  append_u32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool write_indexed_png(const uint8_t* colours, int width, int height, const uint32_t* palette,
                       std::string* out) {
  const size_t row_bytes = 1 + (static_cast<size_t>(width) + 1) / 2;
  std::vector<unsigned char> rows(row_bytes * height);
  for (int y = 0; y < height; ++y) {
    unsigned char* row = &rows[row_bytes * y];
    row[0] = 0;  // filter: none
    const uint8_t* c = colours + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; x += 2)
      row[1 + x / 2] = static_cast<unsigned char>((c[x] & 0x0F) << 4 | (x + 1 < width ? c[x + 1] & 0x0F : 0));
  }
  uLongf packed_size = compressBound(rows.size());
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rows.data(), rows.size(), Z_BEST_SPEED) != Z_OK) return false;

  out->append("\x89PNG\r\n\x1a\n", 8);
  unsigned char header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 0, 0, 0};  // 4 bits, palette
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>(static_cast<uint32_t>(width) >> (24 - 8 * i));
    header[4 + i] = static_cast<unsigned char>(static_cast<uint32_t>(height) >> (24 - 8 * i));
  }
  append_chunk(out, "IHDR", header, sizeof header);
  unsigned char entries[16 * 3];
  for (int n = 0; n < 16; ++n) {
    entries[3 * n] = static_cast<unsigned char>(palette[n] >> 16);
    entries[3 * n + 1] = static_cast<unsigned char>(palette[n] >> 8);
    entries[3 * n + 2] = static_cast<unsigned char>(palette[n]);
  }
  append_chunk(out, "PLTE", entries, sizeof entries);
  append_chunk(out, "IDAT", packed.data(), packed_size);
  append_chunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace tov::machine
