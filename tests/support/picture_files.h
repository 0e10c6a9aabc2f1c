// Test pictures written as files: PNG, JPEG, BMP and GIF of painted pixels
// in the storage variants each format has, and the 4-bit levels they show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tov::testing {

// One pixel of a test picture.
struct rgb {
  uint8_t r, g, b;
};

// A colour of 4-bit levels, as the palette word the machine keeps.
inline uint16_t word_of(int r, int g, int b) { return static_cast<uint16_t>(g << 8 | r << 4 | b); }

// The 8-bit value that shows a 4-bit level exactly.
inline uint8_t v(int level) { return static_cast<uint8_t>(level * 17); }

using painter = std::function<rgb(int x, int y)>;

// How write_png stores a picture.
enum class png_kind { rgb8, grey8, palette8, rgb16, rgba_half_transparent, interlaced };

// Writes a 24-bit picture as PNG (or grey, palette, 16-bit, with alpha,
// interlaced, as asked).
void write_png(const std::string& path, int w, int h, const painter& paint, png_kind kind = png_kind::rgb8);

// Writes a JPEG (colour or grey) at the given quality, with an APP1 block,
// restart markers every restart_interval MCUs and progressive scans if
// asked.
void write_jpeg(const std::string& path, int w, int h, const painter& paint, int quality = 95, bool grey = false,
                const std::string& app1 = "", int restart_interval = 0, bool progressive = false);

// Writes an uncompressed BMP of 1, 4, 8, 24 or 32 bits a pixel, stored
// bottom-up or top-down. Pictures of 8 bits or fewer take their colour
// table from the colours painted, in order of appearance.
void write_bmp(const std::string& path, int w, int h, const painter& paint, int bits, bool top_down = false);

// A frame's place on the logical screen (the whole screen when width is 0).
struct gif_place {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
};

// Writes a GIF of frames of w x h, each painted with up to 256 colours
// (one shared colour table); transparent_index (or -1) marks a colour of
// the first frame as transparent.
void write_gif(const std::string& path, int w, int h, const std::vector<painter>& frames, int transparent_index = -1,
               gif_place place = {});

// Writes bytes to a file.
void write_bytes(const std::string& path, const std::string& bytes);

// An Exif block (as a JPEG's APP1 holds it, "Exif" first) with a maker
// tag and the orientation tag, in Intel or Motorola byte order.
std::string exif_block(int orientation, bool big_endian);

// An Exif block as a camera writes it ("Exif" first): the maker and the
// orientation in the first directory, and a pointer to the Exif directory
// that holds DateTimeOriginal (date_taken as Exif writes it,
// "YYYY:MM:DD HH:MM:SS"), in Intel or Motorola byte order.
std::string camera_exif(int orientation, const std::string& date_taken, bool big_endian = false);

// The stored picture of a picture that stands upright as upright paints it
// (w x h) once the orientation (1..8) is applied: its size in stored_w and
// stored_h, and its painter.
painter stored_for(int orientation, int w, int h, const painter& upright, int& stored_w, int& stored_h);

}  // namespace tov::testing
