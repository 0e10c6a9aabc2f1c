// PNG files of pictures in 16 colours (4 bits a pixel through a palette) or
// in full colour (8-bit RGB), deflated by zlib. What the kitty graphics
// protocol takes as f=100.
#pragma once

#include <cstdint>
#include <string>

namespace tov::machine {

// Appends the PNG of width x height colour numbers (0..15, row after row)
// with palette[n] = 0xRRGGBB; false (nothing appended) when zlib fails.
bool write_indexed_png(const uint8_t* colours, int width, int height, const uint32_t* palette,
                       std::string* out);

// Appends the PNG of width x height pixels of red, green, blue bytes (row
// after row); false (nothing appended) when zlib fails.
bool write_rgb_png(const uint8_t* rgb, int width, int height, std::string* out);

}  // namespace tov::machine
