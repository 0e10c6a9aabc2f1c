// The signatures: JPEG's start of image, PNG's eight bytes, GIF's version,
// BMP's "BM", WebP's RIFF form, TIFF's byte order and 42 (or BigTIFF's 43),
// and the brands of an ISO media file's "ftyp" box for HEIF and AVIF. The
// brands are read here rather than asked of libheif, which answers "maybe"
// for common HEIF files (a "mif1" major brand) and for anything short.
#include "machine/picture_header/picture_signature.h"

#include <algorithm>
#include <cstring>

#include "machine/picture_header/byte_source.h"

namespace tov::machine {

namespace {

bool starts(const uint8_t* p, const char* text, size_t n) { return std::memcmp(p, text, n) == 0; }

// Whether four bytes are a brand of a HEIF file: still pictures coded as
// HEVC (or of no codec named, "mif1"), or as AV1 (avif set).
bool heif_brand(const uint8_t* b, bool& avif) {
  static constexpr const char* hevc[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
  for (const char* brand : hevc)
    if (starts(b, brand, 4)) return true;
  if (starts(b, "avif", 4) || starts(b, "avis", 4)) return avif = true;
  return false;
}

// An ISO media file: its major brand and compatible brands in the ftyp box.
picture_format iso_media_format(const uint8_t* h, size_t n) {
  const size_t box = be32(h);
  if (box < 16) return picture_format::none;
  bool avif = false;
  bool heif = heif_brand(h + 8, avif);
  const bool hevc_major = heif && !avif && starts(h + 8, "hei", 3);
  for (size_t at = 16; at + 4 <= std::min(box, n); at += 4) heif |= heif_brand(h + at, avif);
  if (!heif) return picture_format::none;
  return avif && !hevc_major ? picture_format::avif : picture_format::heif;
}

}  // namespace

picture_format format_of(const uint8_t* h, size_t n) {
  if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return picture_format::jpeg;
  if (n >= 8 && starts(h, "\x89PNG\r\n\x1a\n", 8)) return picture_format::png;
  if (n >= 6 && (starts(h, "GIF87a", 6) || starts(h, "GIF89a", 6))) return picture_format::gif;
  if (n >= 12 && starts(h, "RIFF", 4) && starts(h + 8, "WEBP", 4)) return picture_format::webp;
  if (n >= 8 && (starts(h, "II*\0", 4) || starts(h, "MM\0*", 4) || starts(h, "II+\0\x08\0\0\0", 8) ||
                 starts(h, "MM\0+\0\x08\0\0", 8)))
    return picture_format::tiff;
  if (n >= 16 && starts(h + 4, "ftyp", 4)) return iso_media_format(h, n);
  if (n >= 2 && h[0] == 'B' && h[1] == 'M') return picture_format::bmp;
  return picture_format::none;
}

}  // namespace tov::machine
