// The test picture writers, through libpng, libjpeg and giflib.
#include "tests/support/picture_files.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "loader/picture/exif_orientation.h"

namespace tov::testing {

// The whole picture is painted into memory first, because a palette is complete only after the
// last pixel and has to be set before anything is written.
void write_png(const std::string& path, int w, int h, const painter& paint, png_kind kind) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, f);
  // Despite its name, channels counts the bytes of a pixel: 16-bit RGB has 3 samples of 2 bytes,
  // so 6.
  int type = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
  std::vector<png_color> palette;
  switch (kind) {
    case png_kind::grey8: type = PNG_COLOR_TYPE_GRAY; channels = 1; break;
    case png_kind::palette8: type = PNG_COLOR_TYPE_PALETTE; channels = 1; break;
    case png_kind::rgb16: depth = 16; channels = 6; break;
    case png_kind::rgba_half_transparent: type = PNG_COLOR_TYPE_RGBA; channels = 4; break;
    default: break;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, type,
               kind == png_kind::interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h), std::vector<uint8_t>(static_cast<size_t>(w) * channels));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      rgb c = paint(x, y);
      uint8_t* p = rows[y].data() + x * channels;
      switch (kind) {
        // Grey takes the green value alone, with no weighting, so a test knows the exact level
        // stored.
        case png_kind::grey8: p[0] = c.g; break;
        case png_kind::palette8: {
          // A colour's index is its order of first appearance, scanning rows from the top. The
          // index is one byte, so the painter must keep to 256 colours.
          size_t i = 0;
          while (i < palette.size() && (palette[i].red != c.r || palette[i].green != c.g || palette[i].blue != c.b)) ++i;
          if (i == palette.size()) palette.push_back(png_color{c.r, c.g, c.b});
          p[0] = static_cast<uint8_t>(i);
          break;
        }
        case png_kind::rgb16:
          // Doubling the byte scales 0..255 exactly onto 0..65535 (80h becomes 8080h) and makes
          // the sample's byte order irrelevant.
          p[0] = p[1] = c.r;
          p[2] = p[3] = c.g;
          p[4] = p[5] = c.b;
          break;
        case png_kind::rgba_half_transparent:
          p[0] = c.r;
          p[1] = c.g;
          p[2] = c.b;
          // The transparent pixels keep their painted colour under alpha 0. The half is rounded
          // down: of 5 columns, 0 and 1 are transparent.
          p[3] = x < w / 2 ? 0 : 255;  // the left half fully transparent
          break;
        default:
          p[0] = c.r;
          p[1] = c.g;
          p[2] = c.b;
          break;
      }
    }
  if (kind == png_kind::palette8) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  // libpng keeps these pointers and does not copy the pixels, so rows and pointers must live until
  // png_write_png returns.
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(f);
}

void write_jpeg(const std::string& path, int w, int h, const painter& paint, int quality, bool grey,
                const std::string& app1, int restart_interval, bool progressive) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The standard error manager ends the process on a fatal libjpeg error, so the calls below have
  // no results to check.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults are chosen from in_color_space, so that must be set before; quality, restart
  // interval and progressive scans come after, or the defaults would overwrite them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.restart_interval = static_cast<unsigned>(restart_interval);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // libjpeg takes extra markers only between jpeg_start_compress and the first scanline. It writes
  // the marker's length itself, so app1 holds just the contents.
  if (!app1.empty())
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                      static_cast<unsigned>(app1.size()));
  // Sized for colour; a grey picture uses only the first w bytes.
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  // jpeg_write_scanlines advances next_scanline, which is what moves this loop on.
  while (info.next_scanline < info.image_height) {
    int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < w; ++x) {
      rgb c = paint(x, y);
      if (grey) {
        row[x] = c.g;
      } else {
        row[x * 3] = c.r;
        row[x * 3 + 1] = c.g;
        row[x * 3 + 2] = c.b;
      }
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  fclose(f);
}

void write_bmp(const std::string& path, int w, int h, const painter& paint, int bits, bool top_down) {
  std::vector<rgb> table;
  // Finds a colour in the table or appends it. The picture is painted from its top row down
  // whichever way it is stored, so the top left pixel's colour is entry 0.
  auto index_of = [&](rgb c) {
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i].r == c.r && table[i].g == c.g && table[i].b == c.b) return static_cast<int>(i);
    table.push_back(c);
    return static_cast<int>(table.size() - 1);
  };
  // BMP rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) /
  // 32 * 4 = 32 bytes, of which 2 are padding.
  size_t stride = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
  std::vector<uint8_t> pixels(stride * h, 0);
  for (int y = 0; y < h; ++y) {
    // Bottom-up storage puts the top row last: with h = 3, row 0 is written at row 2 of the
    // buffer.
    uint8_t* row = pixels.data() + stride * (top_down ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      rgb c = paint(x, y);
      if (bits == 24 || bits == 32) {
        uint8_t* p = row + x * (bits / 8);
        // BMP stores blue first. The fourth byte of a 32-bit pixel stays 0.
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        continue;
      }
      int i = index_of(c);
      if (bits == 8) row[x] = static_cast<uint8_t>(i);
      // The leftmost pixel takes the high bits. At 4 bits, x = 3 is the low half of byte 1; at 1
      // bit, x = 10 is bit 5 of byte 1. The bits are ORed in, which relies on the buffer starting
      // at zero.
      if (bits == 4) row[x / 2] |= static_cast<uint8_t>(i << (x % 2 ? 0 : 4));
      if (bits == 1) row[x / 8] |= static_cast<uint8_t>(i << (7 - x % 8));
    }
  }
  // The table has its full size whatever was painted, and unused entries stay black. At 8 bits it
  // takes 256 * 4 = 1024 bytes, so the pixels start at 54 + 1024 = 1078.
  int colours = bits <= 8 ? 1 << bits : 0;
  std::vector<uint8_t> file(14 + 40 + colours * 4, 0);
  // Writes byte by byte, low byte first, so the file does not depend on the host's byte order.
  auto put16 = [&](size_t at, uint32_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  auto put32 = [&](size_t at, uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size() + pixels.size()));
  put32(10, static_cast<uint32_t>(file.size()));
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A negative height is BMP's mark for rows stored top-down.
  put32(22, static_cast<uint32_t>(top_down ? -h : h));
  put16(26, 1);
  put16(28, static_cast<uint32_t>(bits));
  put32(34, static_cast<uint32_t>(pixels.size()));
  for (size_t i = 0; i < table.size() && static_cast<int>(i) < colours; ++i) {
    file[54 + i * 4] = table[i].b;
    file[54 + i * 4 + 1] = table[i].g;
    file[54 + i * 4 + 2] = table[i].r;
  }
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(file.data(), 1, file.size(), f);
  fwrite(pixels.data(), 1, pixels.size(), f);
  fclose(f);
}

void write_gif(const std::string& path, int w, int h, const std::vector<painter>& frames, int transparent_index,
               gif_place place) {
  // place is a copy, so filling in the size leaves the caller's alone; left, top and interlaced
  // keep what was given.
  if (place.width == 0) {
    place.width = w;
    place.height = h;
  }
  // The colour table is shared by all frames and goes out ahead of them, so every frame is painted
  // before the file is opened. Painters get positions within the frame, not on the logical screen.
  std::vector<rgb> table;
  std::vector<std::vector<GifPixelType>> indices;
  for (const painter& paint : frames) {
    std::vector<GifPixelType> frame(static_cast<size_t>(place.width) * place.height);
    for (int y = 0; y < place.height; ++y)
      for (int x = 0; x < place.width; ++x) {
        rgb c = paint(x, y);
        size_t i = 0;
        while (i < table.size() && (table[i].r != c.r || table[i].g != c.g || table[i].b != c.b)) ++i;
        if (i == table.size()) table.push_back(c);
        frame[static_cast<size_t>(y) * place.width + x] = static_cast<GifPixelType>(i);
      }
    indices.push_back(frame);
  }
  // giflib accepts only powers of two as a map size: 5 colours need a map of 8, and a single
  // colour still gets 2.
  int size = 2;
  while (size < static_cast<int>(table.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (size_t i = 0; i < table.size(); ++i) map->Colors[i] = GifColorType{table[i].r, table[i].g, table[i].b};
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  // Graphics control extensions belong to GIF89a. The version is written along with the screen
  // descriptor, so it must be chosen before that call.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  for (size_t f = 0; f < indices.size(); ++f) {
    GraphicsControlBlock control{};
    control.DelayTime = 10;
    // The index counts colours in order of appearance, so 0 is the colour of the first frame's top
    // left pixel; -1 means no transparency.
    control.TransparentColor = f == 0 ? transparent_index : -1;
    GifByteType block[4];
    size_t n = EGifGCBToExtension(&control, block);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), block);
    EGifPutImageDesc(gif, place.left, place.top, place.width, place.height, place.interlaced, nullptr);
    // An interlaced frame's rows go out in the order of its four passes.
    std::vector<int> order;
    if (place.interlaced) {
      // For a height of 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. giflib writes
      // lines as they come, so the reordering has to happen here.
      for (int y = 0; y < place.height; y += 8) order.push_back(y);
      for (int y = 4; y < place.height; y += 8) order.push_back(y);
      for (int y = 2; y < place.height; y += 4) order.push_back(y);
      for (int y = 1; y < place.height; y += 2) order.push_back(y);
    } else {
      for (int y = 0; y < place.height; ++y) order.push_back(y);
    }
    for (int y : order) EGifPutLine(gif, indices[f].data() + static_cast<size_t>(y) * place.width, place.width);
  }
  EGifCloseFile(gif, &error);
  // The screen descriptor took its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
}

void write_bytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

std::string exif_block(int orientation, bool big_endian) {
  auto u16 = [&](uint32_t v) {
    return big_endian ? std::string{char(v >> 8), char(v & 0xFF)} : std::string{char(v & 0xFF), char(v >> 8)};
  };
  auto u32 = [&](uint32_t v) { return big_endian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16); };
  // The length is given because the string would otherwise end at its first zero byte.
  std::string b("Exif\0\0", 6);
  b += big_endian ? "MM" : "II";
  // Offsets count from the byte order mark, not from "Exif": the mark, the 42 and this offset make
  // 8 bytes, so the directory starts at 8.
  b += u16(42) + u32(8);                          // the first directory follows the header
  b += u16(2);                                    // two entries
  // A value of up to four bytes stands in the entry itself; "Cam" with its closing zero just fits,
  // so no offset is needed.
  b += u16(0x010F) + u16(2) + u32(4) + std::string("Cam", 4);  // maker, as ASCII
  // A 16-bit value fills the first half of the four-byte field in either byte order, hence the
  // zero after it. Writing it with u32 would put it in the wrong half in Motorola order.
  b += u16(0x0112) + u16(3) + u32(1) + u16(static_cast<uint32_t>(orientation)) + u16(0);
  b += u32(0);
  return b;
}

std::string camera_exif(int orientation, const std::string& date_taken, bool big_endian) {
  auto u16 = [&](uint32_t v) {
    return big_endian ? std::string{char(v >> 8), char(v & 0xFF)} : std::string{char(v & 0xFF), char(v >> 8)};
  };
  auto u32 = [&](uint32_t v) { return big_endian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16); };
  // The header (8 bytes), the first directory of three entries (2 + 36 + 4),
  // the Exif directory of two (2 + 24 + 4), then the date's 20 bytes.
  const uint32_t exif_directory = 8 + 42, date_at = exif_directory + 30;
  std::string b("Exif\0\0", 6);
  b += big_endian ? "MM" : "II";
  b += u16(42) + u32(8);
  b += u16(3);
  b += u16(0x010F) + u16(2) + u32(4) + std::string("Cam", 4);
  b += u16(0x0112) + u16(3) + u32(1) + u16(static_cast<uint32_t>(orientation)) + u16(0);
  // The pointer's value is 50: the 8-byte header plus the first directory's 2 + 3 * 12 + 4 = 42
  // bytes. Adding an entry to either directory moves what follows by 12, so the offsets must
  // change with it.
  b += u16(0x8769) + u16(4) + u32(1) + u32(exif_directory);
  b += u32(0);
  b += u16(2);
  b += u16(0x829A) + u16(5) + u32(1) + u32(0);  // an exposure time, its value not written
  // Twenty bytes do not fit in the entry, so it holds their offset, 50 + 30 = 80, again counted
  // from the byte order mark.
  b += u16(0x9003) + u16(2) + u32(20) + u32(date_at);
  b += u32(0);
  std::string date = date_taken;
  // Cut or padded with blanks to 19 characters, so that with the closing zero it matches the count
  // of 20 in the entry, even for an empty date.
  date.resize(19, ' ');
  b += date + std::string(1, '\0');
  return b;
}

painter stored_for(int orientation, int w, int h, const painter& upright, int& stored_w, int& stored_h) {
  // When the orientation turns the picture by a quarter, the sizes swap: 40 x 30 upright is stored
  // as 30 x 40.
  const bool turns = loader::orientation_turns(orientation);
  stored_w = turns ? h : w;
  stored_h = turns ? w : h;
  // Where each stored pixel stands upright.
  std::vector<rgb> stored(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sx = 0, sy = 0;
      // The walk goes over upright positions and asks where each is stored, so upright is called
      // once for every pixel, here and not later.
      loader::stored_position(orientation, stored_w, stored_h, x, y, sx, sy);
      // Rows of the stored picture are stored_w long, which differs from w when the picture is
      // turned.
      stored[static_cast<size_t>(sy) * stored_w + sx] = upright(x, y);
    }
  const int sw = stored_w;
  // The painter carries its own copy of the pixels and the row length, so it can outlive this call
  // and upright. It checks no bounds: x and y must lie within the stored size.
  return [stored, sw](int x, int y) { return stored[static_cast<size_t>(y) * sw + x]; };
}

}  // namespace tov::testing
