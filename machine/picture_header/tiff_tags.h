// The tags of TIFF-structured data, as a TIFF file and every camera's Exif
// block hold them: the first directory's picture size and orientation, and
// the date taken in the Exif directory it points to. The one Exif reader,
// for the header reader and the loader's orientation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/picture_header/byte_source.h"

namespace tov::machine {

// The bytes of a date as shown: "YYYY-MM-DD HH:MM:SS" and the NUL.
inline constexpr std::size_t date_bytes = 20;

// What the tags tell; 0 and "" for what they do not.
struct tiff_facts {
  uint32_t width = 0, height = 0;  // ImageWidth and ImageLength of the first directory
  int orientation = 0;             // its Orientation, 1 to 8, when it is a SHORT of that range
  char taken[date_bytes] = "";     // DateTimeOriginal of the Exif directory, as "YYYY-MM-DD HH:MM:SS"
};

// Reads TIFF-structured data that starts at base in the source ("II" or
// "MM" and 42, or BigTIFF's 43); its offsets count from base. False when no
// such header is there. Hostile data is safe: every offset is checked, at
// most a bounded number of entries is read, and no pointer is followed
// twice.
bool read_tiff_tags(byte_source& source, uint64_t base, tiff_facts* out);

// The same for an Exif block in memory: TIFF-structured data, or "Exif",
// two NUL bytes and then that (as a JPEG's APP1 block holds it).
bool exif_facts(const uint8_t* data, std::size_t size, tiff_facts* out);

}  // namespace tov::machine
