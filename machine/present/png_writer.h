// PNG files of pictures in 16 colours: 4 bits a pixel through a palette,
// deflated by zlib. What the kitty graphics protocol takes as f=100.
#pragma once

#include <cstdint>
#include <string>

namespace tov::machine {

// Appends the PNG of width x height colour numbers (0..15, row after row)
// with palette[n] = 0xRRGGBB; false (nothing appended) when zlib fails.
bool write_indexed_png(const uint8_t* colours, int width, int height, const uint32_t* palette,
                       std::string* out);

}  // namespace tov::machine
