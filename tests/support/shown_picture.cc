// Reading tovload's PNG back through libpng's simple interface.
#include "tests/support/shown_picture.h"

#include <png.h>

#include <cstring>

namespace tov::testing {

// Reads PNG images through libpng into two forms: palette words for a 640 by 400 picture, or plain
// 8-bit channels for an image of whatever size. The file and memory readers of the second form
// differ only in how they begin, and share finish() for the rest. Each reader clears the png_image
// and sets its version before beginning, as libpng requires. A failed read comes back without
// pixels.
shown_picture read_shown_png(const std::string& path) {
  shown_picture shown;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return shown;
  image.format = PNG_FORMAT_RGB;
  if (image.width != 640 || image.height != 400) {
    png_image_free(&image);
    return shown;
  }
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return shown;
  shown.words.resize(640 * 400);
  for (size_t i = 0; i < shown.words.size(); ++i) {
    const uint8_t* p = &rgb[i * 3];
    // Once one channel is off, the flag stays false. Bytes 255, 0, 34 are levels 15, 0, 2 and pack
    // as 0x0F2.
    shown.exact_levels = shown.exact_levels && p[0] % 17 == 0 && p[1] % 17 == 0 && p[2] % 17 == 0;
    shown.words[i] = static_cast<uint16_t>((p[1] / 17) << 8 | (p[0] / 17) << 4 | (p[2] / 17));
  }
  return shown;
}

namespace {

// Finishes reading an image begun by libpng's simple interface.
png_pixels finish(png_image& image, bool begun) {
  png_pixels out;
  if (!begun) return out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // Must be taken before the next line replaces the stored format with the requested one.
  out.rgb_stored = (image.format & PNG_FORMAT_FLAG_COLORMAP) == 0 && (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // Returns a fresh result, so the size already noted in out is dropped as well.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  out.rgb = std::move(rgb);
  return out;
}

}  // namespace

png_pixels read_png_file(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  return finish(image, png_image_begin_read_from_file(&image, path.c_str()) != 0);
}

png_pixels read_png_bytes(const std::string& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  return finish(image, png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0);
}

}  // namespace tov::testing
