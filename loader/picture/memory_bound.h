// The loader's bound on memory: however large a file says its picture is,
// tovload holds no more than max_held_bytes. The program itself (its
// libraries, the fitted picture and its colours, the terminal's buffers)
// takes up to about 12 MB of it; the rest is what one picture's decoding may hold
// at once, its file's bytes included where they are read whole. A picture
// whose decoding would need more is read in smaller pieces where its format
// allows, else refused with one line.
#pragma once

#include <cstddef>

namespace tov::loader {

// The most tovload holds.
inline constexpr size_t max_held_bytes = size_t{128} << 20;

// The most one picture's decoding holds: the decoders' buffers, the
// libraries' own, and the file's bytes when it is read whole.
inline constexpr size_t max_decoding_bytes = size_t{112} << 20;

// The largest file read whole into memory.
inline constexpr size_t max_whole_file_bytes = size_t{64} << 20;

// The largest band of decoded pixels a decoder holds to hand rows on.
inline constexpr size_t max_band_bytes = size_t{16} << 20;

}  // namespace tov::loader
