// What a picture file's header tells the line that names the file in hand:
// its format, its size in pixels as it stands upright, and the date it was
// taken. Read once per file from the first bytes of each format's header,
// never the whole file: JPEG's frame header and Exif block, PNG's IHDR and
// eXIf chunks, GIF's logical screen, BMP's header, WebP's VP8, VP8L, VP8X
// and EXIF chunks, HEIF's and AVIF's item properties (ispe, irot) and Exif
// item, TIFF's first directory and its Exif directory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/picture_header/picture_signature.h"
#include "machine/picture_header/tiff_tags.h"

namespace tov::machine {

// The most the reader reads of one file, in all.
inline constexpr std::size_t header_read_limit = 512 * 1024;

// What a header tells; 0 and "" for what it does not.
struct picture_facts {
  picture_format format = picture_format::none;
  uint32_t width = 0, height = 0;  // the picture's pixels as it stands upright
  int orientation = 1;             // how the stored picture is turned (Exif, or HEIF's turn), 1 to 8
  char taken[date_bytes] = "";     // when it was taken (Exif), "YYYY-MM-DD HH:MM:SS"
  std::size_t bytes_read = 0;      // what the reading took of the file
};

// Reads the header of the picture file at a host path. False when the file
// cannot be opened (or is no regular file) or is of none of the formats.
bool read_picture_facts(const char* host_path, picture_facts* out);

// The same for a file's bytes held in memory.
bool picture_facts_of(const uint8_t* bytes, std::size_t size, picture_facts* out);

// Whether the primary picture of a HEIF or AVIF file, its size bytes held
// in memory, is a grid of tiles (as phones write their photographs), each a
// coded picture of its own, as its meta box's pitm and iinf say; false for
// one coded picture, and when the boxes do not tell.
bool heif_primary_is_grid(const uint8_t* bytes, std::size_t size);

}  // namespace tov::machine
