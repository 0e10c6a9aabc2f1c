// The writers of WebP, HEIC/AVIF and TIFF test pictures.
#include "tests/support/camera_picture_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>

#include "tests/support/file_bytes.h"

// x265 (libheif's HEVC encoder, used here only to write test files) leaves
// about 1 KB of each encoding allocated; the leak checker of the
// sanitizer build is told it is the library's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace tov::testing {

namespace {

// The picture as rows of red, green, blue.
std::vector<uint8_t> pixels_of(int w, int h, const painter& paint) {
  // Three bytes a pixel with no padding between rows, so row y starts at y * w * 3; the WebP
  // stride, the HEIF row copy and the TIFF strips all count on this. The cast to size_t comes
  // first so that the product is not computed in int.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      rgb c = paint(x, y);
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  return pixels;
}

// Little-endian words.
std::string le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
// The 24-bit form serves the VP8X canvas, whose sides are stored less one: a width of 100 goes in
// as 99, the bytes 63 00 00.
std::string le24(uint32_t v) { return le16(v & 0xFFFF) + static_cast<char>(v >> 16 & 0xFF); }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A RIFF chunk, padded to an even length.
std::string chunk(const char* tag, const std::string& data) {
  // The size field counts the data alone, not the pad byte added below: 5 bytes of data give a
  // size of 5 and 14 bytes in all (4 + 4 + 5 + 1). tag must hold at least four characters.
  std::string c = std::string(tag, 4) + le32(static_cast<uint32_t>(data.size())) + data;
  if (data.size() % 2) c += '\0';
  return c;
}

// A failure is recorded without ending the test, and returned, so that write_heif can still reach
// its releases.
bool heif_ok(heif_error e) {
  EXPECT_EQ(e.code, heif_error_Ok) << e.message;
  return e.code == heif_error_Ok;
}

}  // namespace

void write_webp(const std::string& path, int w, int h, const painter& paint, bool lossless, int orientation) {
  std::vector<uint8_t> pixels = pixels_of(w, h, paint);
  uint8_t* encoded = nullptr;
  // Both encoders allocate the output themselves and return 0 on failure; w * 3 is the bytes from
  // one row to the next.
  size_t size = lossless ? WebPEncodeLosslessRGB(pixels.data(), w, h, w * 3, &encoded)
                         : WebPEncodeRGB(pixels.data(), w, h, w * 3, 90, &encoded);
  // Twelve bytes are the RIFF header ("RIFF", the size, "WEBP") that substr(12) cuts off below, so
  // a usable file must be longer.
  ASSERT_GT(size, 12u);
  std::string file(reinterpret_cast<const char*>(encoded), size);
  WebPFree(encoded);
  if (orientation != 0) {
    // The extended form: VP8X (the EXIF flag, the canvas), the picture's
    // own chunk, then the Exif data.
    std::string vp8x = std::string(1, '\x08') + std::string(3, '\0') + le24(static_cast<uint32_t>(w - 1)) +
                       le24(static_cast<uint32_t>(h - 1));
    // VP8X has to be the first chunk after "WEBP". The encoder's own header is dropped and its
    // picture chunk kept whole, as are all but the first six bytes of the Exif block.
    std::string body = "WEBP" + chunk("VP8X", vp8x) + file.substr(12) +
                       chunk("EXIF", exif_block(orientation, false).substr(6));
    // The RIFF size counts from "WEBP" onwards, without the eight bytes of "RIFF" and the size
    // itself.
    file = "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
  }
  write_file(path, file);
}

void write_heif(const std::string& path, int w, int h, const painter& paint, bool avif, int orientation,
                const std::string& exif, const char* chroma) {
  heif_image* image = nullptr;
  // The only early return: nothing else is allocated yet, while later failures fall through to the
  // releases at the end.
  if (!heif_ok(heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image))) return;
  heif_ok(heif_image_add_plane(image, heif_channel_interleaved, w, h, 8));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  std::vector<uint8_t> pixels = pixels_of(w, h, paint);
  // Copied row by row because libheif chooses the plane's stride, which may be wider than w * 3.
  for (int y = 0; y < h; ++y) std::copy_n(&pixels[static_cast<size_t>(y) * w * 3], w * 3, plane + y * stride);
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  if (heif_ok(heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC,
                                                  &encoder))) {
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_encoder_set_parameter(encoder, "chroma", chroma);
    if (avif) heif_encoder_set_parameter(encoder, "speed", "8");
    heif_encoding_options* options = heif_encoding_options_alloc();
    // libheif numbers its orientations as Exif does, 1 to 8 with 1 for upright, so the number is
    // cast as it is.
    options->image_orientation = static_cast<heif_orientation>(orientation);
    heif_image_handle* handle = nullptr;
    if (heif_ok(heif_context_encode_image(context, image, encoder, options, &handle))) {
      // The Exif item is attached to the encoded picture's handle, so it comes after the encoding
      // and before the file is written.
      if (!exif.empty()) heif_ok(heif_context_add_exif_metadata(context, handle, exif.data(), static_cast<int>(exif.size())));
      heif_ok(heif_context_write_to_file(context, path.c_str()));
      heif_image_handle_release(handle);
    }
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
  }
  heif_context_free(context);
  heif_image_release(image);
}

void write_tiff(const std::string& path, int w, int h, const painter& paint, tiff_kind kind, int orientation) {
  std::vector<uint8_t> pixels = pixels_of(w, h, paint);
  if (kind == tiff_kind::tiled_lzw) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(16 * 16 * 3);
    for (int ty = 0; ty < h; ty += 16)
      for (int tx = 0; tx < w; tx += 16) {
        // The buffer is reused, so it is cleared for each tile; a tile over the right or bottom
        // edge is then black beyond the picture. At a width of 20 the second tile has 4 painted
        // columns and 12 black ones.
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = ty; y < std::min(h, ty + 16); ++y)
          for (int x = tx; x < std::min(w, tx + 16); ++x)
            std::copy_n(&pixels[(static_cast<size_t>(y) * w + x) * 3], 3, &tile[((y - ty) * 16 + (x - tx)) * 3]);
        TIFFWriteTile(tiff, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0);
      }
    TIFFClose(tiff);
    return;
  }
  // Header, then the directory, its arrays, then the strips.
  constexpr int rows_per_strip = 8;
  // Rounded up, so a last strip may be short: 20 rows make 3 strips, of 8, 8 and 4 rows.
  const int strips = (h + rows_per_strip - 1) / rows_per_strip;
  // Must equal the number of entry calls below, since every later offset is computed from it.
  const uint32_t entries = 11;
  // The directory is a 2-byte count, 12 bytes an entry and a 4-byte link to the next one, so the
  // arrays start at 8 + 2 + 132 + 4 = 146. With 3 strips the offsets are at 152, the counts at 164
  // and the pixels at 176.
  const uint32_t directory = 8, arrays = directory + 2 + entries * 12 + 4;
  const uint32_t bits_at = arrays, offsets_at = bits_at + 6, counts_at = offsets_at + 4 * strips;
  const uint32_t data_at = counts_at + 4 * strips;
  std::string file = "II" + le16(42) + le32(directory) + le16(entries);
  // A single 16-bit value (type 3) sits in the first half of the 4-byte field and the rest is
  // zero; otherwise the field is a 32-bit value or the offset of an array. TIFF wants the entries
  // in ascending tag order, so a new one goes in its place.
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    file += le16(tag) + le16(type) + le32(count) + (type == 3 && count == 1 ? le16(value) + le16(0) : le32(value));
  };
  const uint32_t strip_bytes = static_cast<uint32_t>(w) * 3 * rows_per_strip;
  entry(256, 4, 1, static_cast<uint32_t>(w));                              // width
  entry(257, 4, 1, static_cast<uint32_t>(h));                              // height
  entry(258, 3, 3, bits_at);                                               // bits a sample
  entry(259, 3, 1, 1);                                                     // no compression
  entry(262, 3, 1, 2);                                                     // RGB
  // An array of one 32-bit number fits in the entry, so a single strip's offset stands there
  // directly; the same holds for its byte count in tag 279.
  entry(273, 4, static_cast<uint32_t>(strips), strips == 1 ? data_at : offsets_at);
  entry(274, 3, 1, static_cast<uint32_t>(orientation));
  entry(277, 3, 1, 3);                                                     // samples a pixel
  entry(278, 4, 1, rows_per_strip);
  entry(279, 4, static_cast<uint32_t>(strips), strips == 1 ? static_cast<uint32_t>(pixels.size()) : counts_at);
  entry(284, 3, 1, 1);                                                     // contiguous
  file += le32(0);
  file += le16(8) + le16(8) + le16(8);
  for (int s = 0; s < strips; ++s) file += le32(data_at + s * strip_bytes);
  // The last strip gets what is left: 10 x 20 pixels are 600 bytes, in strips of 240, 240 and 120.
  for (int s = 0; s < strips; ++s)
    file += le32(std::min<uint32_t>(strip_bytes, static_cast<uint32_t>(pixels.size()) - s * strip_bytes));
  // Catches a layout that no longer matches the offsets already written into the directory.
  ASSERT_EQ(file.size(), data_at);
  file.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  write_file(path, file);
}

}  // namespace tov::testing
