// Windows and OS/2 bitmaps, read here: uncompressed 1, 4, 8, 16, 24 and
// 32 bits a pixel, and 16 and 32 bits with colour masks; stored bottom-up
// or top-down. Rows are read one at a time in screen order; the rows of a
// file cut short that it does not hold are black.
#include <cstdlib>
#include <cstring>

#include "loader/decoders/decode.h"

namespace tov::loader {

namespace {

// Little-endian words of the file.
uint32_t le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// One colour mask: where its bits stand and how many there are.
struct channel_mask {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

// Describes a colour mask.
channel_mask make_mask(uint32_t mask) {
  channel_mask m;
  m.mask = mask;
  if (!mask) return m;
  while (!((mask >> m.shift) & 1)) ++m.shift;
  while (m.shift + m.bits < 32 && ((mask >> (m.shift + m.bits)) & 1)) ++m.bits;
  return m;
}

// A channel's value from a pixel, widened to 8 bits.
uint8_t channel(uint32_t pixel, const channel_mask& m) {
  if (!m.bits) return 0;
  uint32_t v = (pixel & m.mask) >> m.shift;
  uint32_t top = (1u << m.bits) - 1;
  return static_cast<uint8_t>((v * 255 + top / 2) / top);
}

// The buffers of one decoding, released whatever happens.
struct bmp_job {
  uint8_t* row = nullptr;  // one stored row
  uint8_t* rgb = nullptr;  // the same row as red, green, blue
  ~bmp_job() {
    free(row);
    free(rgb);
  }
};

// Fills reason and reports failure.
int fail(char (&reason)[reason_bytes], const char* text) {
  snprintf(reason, reason_bytes, "%s", text);
  return load_failed;
}

}  // namespace

int decode_bmp(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
               char (&reason)[reason_bytes]) {
  report.format = "BMP";
  uint8_t head[14 + 124] = {};
  size_t got = fread(head, 1, sizeof head, file);
  if (got < 14 + 12) return fail(reason, "broken BMP: header cut short");
  uint32_t data_offset = le32(head + 10);
  const uint8_t* info = head + 14;
  uint32_t info_size = le32(info);
  if (info_size < 12 || got < 14 + (info_size >= 40 ? 40 : info_size))
    return fail(reason, "broken BMP: header cut short");
  long long width = 0, height = 0;
  uint32_t bits = 0, compression = 0, colours_used = 0;
  int palette_entry = 4;
  if (info_size == 12) {  // OS/2 core header
    width = le16(info + 4);
    height = static_cast<int16_t>(le16(info + 6));
    bits = le16(info + 10);
    palette_entry = 3;
  } else if (info_size >= 40) {
    width = static_cast<int32_t>(le32(info + 4));
    height = static_cast<int32_t>(le32(info + 8));
    bits = le16(info + 14);
    compression = le32(info + 16);
    colours_used = le32(info + 32);
  } else {
    return fail(reason, "broken BMP: unknown header");
  }
  bool top_down = height < 0;
  if (top_down) height = -height;
  report.source_width = report.decoded_width = static_cast<int>(width);
  report.source_height = report.decoded_height = static_cast<int>(height);
  if (width <= 0 || height <= 0 || width > max_side || height > max_side || width * height > max_area) {
    snprintf(reason, reason_bytes, "BMP of unusable size (%lld x %lld)", width, height);
    return load_failed;
  }
  // Masks: given after a 40-byte header with compression 3, inside larger
  // headers, or the defaults of each depth.
  channel_mask red, green, blue;
  if (compression == 3 && (bits == 16 || bits == 32)) {
    const uint8_t* masks = info + 40;
    if (info_size == 40 && got < 14 + 40 + 12) return fail(reason, "broken BMP: masks cut short");
    red = make_mask(le32(masks));
    green = make_mask(le32(masks + 4));
    blue = make_mask(le32(masks + 8));
  } else if (compression == 0 && bits == 16) {
    red = make_mask(0x7C00);
    green = make_mask(0x03E0);
    blue = make_mask(0x001F);
  } else if (compression == 0 && bits == 32) {
    red = make_mask(0x00FF0000);
    green = make_mask(0x0000FF00);
    blue = make_mask(0x000000FF);
  } else if (compression != 0) {
    snprintf(reason, reason_bytes, "BMP compression %u is not supported", compression);
    return load_failed;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    snprintf(reason, reason_bytes, "BMP with %u bits a pixel is not supported", bits);
    return load_failed;
  }
  // The colour table follows the header (and the masks of compression 3).
  uint8_t palette[256][3] = {};
  if (bits <= 8) {
    uint32_t count = colours_used && colours_used <= (1u << bits) ? colours_used : 1u << bits;
    long table = 14 + static_cast<long>(info_size) + (compression == 3 && info_size == 40 ? 12 : 0);
    uint8_t entries[256 * 4];
    if (fseek(file, table, SEEK_SET) != 0) return fail(reason, "broken BMP: no colour table");
    size_t n = fread(entries, static_cast<size_t>(palette_entry), count, file);
    if (n < count) return fail(reason, "broken BMP: colour table cut short");
    for (uint32_t i = 0; i < count; ++i) {
      palette[i][0] = entries[i * palette_entry + 2];
      palette[i][1] = entries[i * palette_entry + 1];
      palette[i][2] = entries[i * palette_entry + 0];
    }
  }
  size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  bmp_job job;
  job.row = static_cast<uint8_t*>(malloc(stride));
  job.rgb = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * 3));
  if (!job.row || !job.rgb) return fail(reason, "out of memory");
  report.buffer_bytes = stride + static_cast<size_t>(width) * 3;
  fitter.begin(static_cast<int>(width), static_cast<int>(height), static_cast<int>(width),
               static_cast<int>(height), out);
  const int w = static_cast<int>(width);
  long long rows_read = 0;
  for (long long y = 0; y < height; ++y) {
    long long stored = top_down ? y : height - 1 - y;
    long long at = static_cast<long long>(data_offset) + stored * static_cast<long long>(stride);
    // A row the file does not hold (cut short) is black.
    if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0 || fread(job.row, 1, stride, file) != stride) {
      memset(job.rgb, 0, static_cast<size_t>(width) * 3);
      fitter.row(job.rgb);
      continue;
    }
    ++rows_read;
    const uint8_t* s = job.row;
    uint8_t* d = job.rgb;
    for (int x = 0; x < w; ++x, d += 3) {
      if (bits <= 8) {
        int index;
        if (bits == 8) index = s[x];
        else if (bits == 4) index = (s[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
        else index = (s[x / 8] >> (7 - x % 8)) & 1;
        memcpy(d, palette[index], 3);
      } else if (bits == 24) {
        d[0] = s[x * 3 + 2];
        d[1] = s[x * 3 + 1];
        d[2] = s[x * 3];
      } else {
        uint32_t pixel = bits == 16 ? le16(s + x * 2) : le32(s + x * 4);
        d[0] = channel(pixel, red);
        d[1] = channel(pixel, green);
        d[2] = channel(pixel, blue);
      }
    }
    fitter.row(job.rgb);
  }
  fitter.finish();
  if (rows_read == 0) return fail(reason, "broken BMP: pixel data cut short");
  return load_ok;
}

}  // namespace tov::loader
