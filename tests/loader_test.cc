// Tests of the picture loader: what each format's file leaves on the
// machine's screen (colour numbers, palette levels, where the picture
// stands), the scaled decoding of a large photograph, and the messages and
// exit codes of the built tovload for files it cannot read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "loader/colours/planes.h"
#include "loader/colours/quantise.h"
#include "loader/decoders/decode.h"
#include "loader/machine_output.h"
#include "machine/host/display_sharing.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/graphics_hardware.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

// One pixel of a test picture.
struct rgb {
  uint8_t r, g, b;
};

// A colour of 4-bit levels, as the palette word the machine keeps.
uint16_t word_of(int r, int g, int b) { return static_cast<uint16_t>(g << 8 | r << 4 | b); }

// The 8-bit value that shows a 4-bit level exactly.
uint8_t v(int level) { return static_cast<uint8_t>(level * 17); }

using painter = std::function<rgb(int x, int y)>;

// Writes a 24-bit picture as PNG (or grey, palette, 16-bit, with alpha,
// interlaced, as asked).
enum class png_kind { rgb8, grey8, palette8, rgb16, rgba_half_transparent, interlaced };

void write_png(const std::string& path, int w, int h, const painter& paint, png_kind kind = png_kind::rgb8) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, f);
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
        case png_kind::grey8: p[0] = c.g; break;
        case png_kind::palette8: {
          size_t i = 0;
          while (i < palette.size() && (palette[i].red != c.r || palette[i].green != c.g || palette[i].blue != c.b)) ++i;
          if (i == palette.size()) palette.push_back(png_color{c.r, c.g, c.b});
          p[0] = static_cast<uint8_t>(i);
          break;
        }
        case png_kind::rgb16:
          p[0] = p[1] = c.r;
          p[2] = p[3] = c.g;
          p[4] = p[5] = c.b;
          break;
        case png_kind::rgba_half_transparent:
          p[0] = c.r;
          p[1] = c.g;
          p[2] = c.b;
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
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(f);
}

// Writes a JPEG (colour or grey) at the given quality.
void write_jpeg(const std::string& path, int w, int h, const painter& paint, int quality = 95, bool grey = false,
                const std::string& app1 = "") {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (!app1.empty())
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                      static_cast<unsigned>(app1.size()));
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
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

// An Exif block holding only the orientation tag, in Intel or Motorola
// byte order.
std::string exif_block(int orientation, bool big_endian) {
  auto u16 = [&](uint32_t v) {
    return big_endian ? std::string{char(v >> 8), char(v & 0xFF)} : std::string{char(v & 0xFF), char(v >> 8)};
  };
  auto u32 = [&](uint32_t v) { return big_endian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16); };
  std::string b("Exif\0\0", 6);
  b += big_endian ? "MM" : "II";
  b += u16(42) + u32(8);                          // the first directory follows the header
  b += u16(2);                                    // two entries
  b += u16(0x010F) + u16(2) + u32(4) + std::string("Cam", 4);  // maker, as ASCII
  b += u16(0x0112) + u16(3) + u32(1) + u16(static_cast<uint32_t>(orientation)) + u16(0);
  b += u32(0);
  return b;
}

// Writes an uncompressed BMP of 1, 4, 8, 24 or 32 bits a pixel, stored
// bottom-up or top-down. Pictures of 8 bits or fewer take their colour
// table from the colours painted, in order of appearance.
void write_bmp(const std::string& path, int w, int h, const painter& paint, int bits, bool top_down = false) {
  std::vector<rgb> table;
  auto index_of = [&](rgb c) {
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i].r == c.r && table[i].g == c.g && table[i].b == c.b) return static_cast<int>(i);
    table.push_back(c);
    return static_cast<int>(table.size() - 1);
  };
  size_t stride = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
  std::vector<uint8_t> pixels(stride * h, 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = pixels.data() + stride * (top_down ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      rgb c = paint(x, y);
      if (bits == 24 || bits == 32) {
        uint8_t* p = row + x * (bits / 8);
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        continue;
      }
      int i = index_of(c);
      if (bits == 8) row[x] = static_cast<uint8_t>(i);
      if (bits == 4) row[x / 2] |= static_cast<uint8_t>(i << (x % 2 ? 0 : 4));
      if (bits == 1) row[x / 8] |= static_cast<uint8_t>(i << (7 - x % 8));
    }
  }
  int colours = bits <= 8 ? 1 << bits : 0;
  std::vector<uint8_t> file(14 + 40 + colours * 4, 0);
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

// Writes a GIF of frames of w x h, each painted with up to 256 colours
// (one shared colour table); transparent_index (or -1) marks a colour of
// the first frame as transparent.
// A frame's place on the logical screen (the whole screen when width is 0).
struct gif_place {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
};

void write_gif(const std::string& path, int w, int h, const std::vector<painter>& frames, int transparent_index = -1,
               gif_place place = {}) {
  if (place.width == 0) {
    place.width = w;
    place.height = h;
  }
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
  int size = 2;
  while (size < static_cast<int>(table.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (size_t i = 0; i < table.size(); ++i) map->Colors[i] = GifColorType{table[i].r, table[i].g, table[i].b};
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  for (size_t f = 0; f < indices.size(); ++f) {
    GraphicsControlBlock control{};
    control.DelayTime = 10;
    control.TransparentColor = f == 0 ? transparent_index : -1;
    GifByteType block[4];
    size_t n = EGifGCBToExtension(&control, block);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), block);
    EGifPutImageDesc(gif, place.left, place.top, place.width, place.height, place.interlaced, nullptr);
    // An interlaced frame's rows go out in the order of its four passes.
    std::vector<int> order;
    if (place.interlaced) {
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
  GifFreeMapObject(map);
}

// Writes bytes to a file.
void write_bytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// The stages' records (large: kept out of the stack).
fitted_picture fitted;
indexed_picture indexed;
picture_planes planes;

class LoaderTest : public MachineTest {
 protected:
  // Loads path as tovload does and leaves it on the test machine. Returns
  // the load's code; the reason and report stay for the test to read.
  int show(const std::string& path) {
    if (load_picture(path.c_str(), fitted, report, reason) != load_ok) return load_failed;
    bool sixteen = machine_has_sixteen_colours();
    if (quantise_picture(fitted, sixteen ? 16 : 8, indexed, reason, reason_bytes) != load_ok) return load_failed;
    split_planes(indexed, planes);
    show_on_machine(indexed, planes, sixteen);
    return load_ok;
  }

  // The palette levels that the pixel at x, y shows.
  static uint16_t seen(int x, int y) { return machine::colour_levels(machine::pixel_colour(x, y)); }

  decode_report report;
  char reason[reason_bytes] = {};
};

// A solid picture filling the screen comes back as one palette entry with
// exactly its 4-bit levels, in every format, and the graphics display is on.
TEST_F(LoaderTest, SolidColoursAreExactPaletteEntries) {
  struct colour {
    int r, g, b;
  };
  const colour colours[] = {{15, 0, 0}, {0, 15, 0}, {0, 0, 15}, {15, 15, 15}, {3, 9, 12}, {10, 5, 1}, {7, 7, 7}, {0, 0, 0}};
  const char* formats[] = {"png", "bmp", "gif", "jpg"};
  for (const char* format : formats)
    for (const colour& c : colours) {
      std::string path = std::string("solid.") + format;
      SCOPED_TRACE(path + " levels " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
      painter paint = [&](int, int) { return rgb{v(c.r), v(c.g), v(c.b)}; };
      std::string f = format;
      if (f == "png") write_png(path, 640, 400, paint);
      if (f == "bmp") write_bmp(path, 640, 400, paint, 24);
      if (f == "gif") write_gif(path, 640, 400, {paint});
      if (f == "jpg") write_jpeg(path, 640, 400, paint, 100);
      ASSERT_EQ(show(path), load_ok) << reason;
      int number = machine::pixel_colour(0, 0);
      EXPECT_EQ(machine::colour_levels(number), word_of(c.r, c.g, c.b));
      int others = 0;
      for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) others += machine::pixel_colour(x, y) != number;
      EXPECT_EQ(others, 0);
      const machine::display_state& d = machine::display();
      EXPECT_EQ(d.graphics_display_on, 1);
      EXPECT_EQ(d.colour_mode, 1);
      EXPECT_EQ(d.shown_page, 0);
    }
}

// A smooth ramp of colours is shown in 16 different palette colours, and
// its ends keep their order (dark left, light right).
TEST_F(LoaderTest, GradientUsesSixteenColours) {
  write_png("ramp.png", 640, 400, [](int x, int y) {
    return rgb{static_cast<uint8_t>(x * 255 / 639), static_cast<uint8_t>(y * 255 / 399), static_cast<uint8_t>(255 - x * 255 / 639)};
  });
  ASSERT_EQ(show("ramp.png"), load_ok) << reason;
  std::set<int> numbers;
  std::set<uint16_t> levels;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      numbers.insert(machine::pixel_colour(x, y));
      levels.insert(seen(x, y));
    }
  EXPECT_EQ(numbers.size(), 16u);
  EXPECT_EQ(levels.size(), 16u);
  auto red_of = [](uint16_t w) { return (w >> 4) & 0x0F; };
  auto blue_of = [](uint16_t w) { return w & 0x0F; };
  EXPECT_LE(red_of(seen(0, 200)), 3);
  EXPECT_GE(blue_of(seen(0, 200)), 12);
  EXPECT_GE(red_of(seen(639, 200)), 12);
  EXPECT_LE(blue_of(seen(639, 200)), 3);
}

// A picture smaller than the screen stands in its middle, unscaled, on a
// border of colour 0, which is black.
TEST_F(LoaderTest, SmallPictureIsCentredOnBlackColourZero) {
  write_bmp("small.bmp", 100, 50, [](int, int) { return rgb{v(12), v(4), v(8)}; }, 24);
  ASSERT_EQ(show("small.bmp"), load_ok) << reason;
  // (640 - 100) / 2 = 270, (400 - 50) / 2 = 175.
  const int left = 270, top = 175;
  struct probe {
    int x, y;
    bool picture;
  };
  const probe probes[] = {{0, 0, false},         {left - 1, top, false},     {left, top, true},
                          {left + 99, top + 49, true}, {left + 100, top + 49, false}, {left, top - 1, false},
                          {left + 50, top + 50, false}, {639, 399, false}};
  for (const probe& p : probes) {
    SCOPED_TRACE("pixel " + std::to_string(p.x) + "," + std::to_string(p.y));
    if (p.picture) {
      EXPECT_EQ(seen(p.x, p.y), word_of(12, 4, 8));
    } else {
      EXPECT_EQ(machine::pixel_colour(p.x, p.y), 0);
      EXPECT_EQ(seen(p.x, p.y), 0);
    }
  }
}

// A tall and a wide picture keep their proportions: the long side fills the
// screen, the other is scaled alike and centred between black bands of
// colour 0; the halves of the picture stay where they were.
TEST_F(LoaderTest, TallAndWidePicturesKeepProportionsAndAreCentred) {
  const rgb red{v(15), 0, 0}, blue{0, 0, v(15)};
  // 300 x 900 -> 133 x 400 at x 253; top half red, bottom half blue.
  write_png("tall.png", 300, 900, [&](int, int y) { return y < 450 ? red : blue; });
  ASSERT_EQ(show("tall.png"), load_ok) << reason;
  EXPECT_EQ(fitted.width, 133);
  EXPECT_EQ(fitted.height, 400);
  for (int y : {0, 199, 200, 399}) {
    SCOPED_TRACE("tall, row " + std::to_string(y));
    uint16_t inside = y < 200 ? word_of(15, 0, 0) : word_of(0, 0, 15);
    EXPECT_EQ(machine::pixel_colour(252, y), 0);
    EXPECT_EQ(seen(253, y), inside);
    EXPECT_EQ(seen(319, y), inside);
    EXPECT_EQ(seen(385, y), inside);
    EXPECT_EQ(machine::pixel_colour(386, y), 0);
  }
  EXPECT_EQ(seen(0, 0), 0);

  // 1600 x 400 -> 640 x 160 at y 120; left half red, right half blue. As a
  // JPEG it is decoded at half size, the smallest that covers 640 x 160.
  write_jpeg("wide.jpg", 1600, 400, [&](int x, int) { return x < 800 ? red : blue; }, 100);
  ASSERT_EQ(show("wide.jpg"), load_ok) << reason;
  EXPECT_EQ(report.decoded_width, 800);
  EXPECT_EQ(report.decoded_height, 200);
  EXPECT_EQ(fitted.width, 640);
  EXPECT_EQ(fitted.height, 160);
  for (int x : {0, 300, 340, 639}) {
    SCOPED_TRACE("wide, column " + std::to_string(x));
    uint16_t inside = x < 320 ? word_of(15, 0, 0) : word_of(0, 0, 15);
    EXPECT_EQ(machine::pixel_colour(x, 119), 0);
    EXPECT_EQ(seen(x, 120), inside);
    EXPECT_EQ(seen(x, 200), inside);
    EXPECT_EQ(seen(x, 279), inside);
    EXPECT_EQ(machine::pixel_colour(x, 280), 0);
  }
}

// A photograph taken turned is shown upright: stored 400 x 300 with its
// left half red and right half blue, its Exif orientation says how it
// stands, and the picture is fitted and centred as it stands.
TEST_F(LoaderTest, JpegExifOrientationIsShownUpright) {
  const rgb red{v(15), 0, 0}, blue{0, 0, v(15)};
  painter paint = [&](int x, int) { return x < 200 ? red : blue; };
  const uint16_t r = word_of(15, 0, 0), b = word_of(0, 0, 15);
  struct turned {
    int orientation;
    bool big_endian;
    bool upright_tall;            // stands 300 x 400 instead of 400 x 300
    uint16_t first, second;       // upper or left half, then the other half
  };
  const turned cases[] = {
      {1, false, false, r, b}, {2, false, false, b, r}, {3, true, false, b, r},
      {6, false, true, r, b},  {6, true, true, r, b},   {8, false, true, b, r},
  };
  for (const turned& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (c.big_endian ? " MM" : " II"));
    write_jpeg("turned.jpg", 400, 300, paint, 100, false, exif_block(c.orientation, c.big_endian));
    ASSERT_EQ(show("turned.jpg"), load_ok) << reason;
    if (c.upright_tall) {
      // 300 x 400 at x 170: red above, blue below (or the other way).
      EXPECT_EQ(seen(169, 100), 0);
      EXPECT_EQ(seen(170, 100), c.first);
      EXPECT_EQ(seen(469, 100), c.first);
      EXPECT_EQ(seen(470, 100), 0);
      EXPECT_EQ(seen(320, 190), c.first);
      EXPECT_EQ(seen(320, 210), c.second);
      EXPECT_EQ(seen(320, 399), c.second);
    } else {
      // 400 x 300 at 120, 50: red left, blue right (or the other way).
      EXPECT_EQ(seen(119, 200), 0);
      EXPECT_EQ(seen(120, 200), c.first);
      EXPECT_EQ(seen(310, 200), c.first);
      EXPECT_EQ(seen(330, 200), c.second);
      EXPECT_EQ(seen(519, 200), c.second);
      EXPECT_EQ(seen(520, 200), 0);
      EXPECT_EQ(seen(320, 49), 0);
    }
  }
  // Turned and large: the scale is chosen for the upright size. Stored
  // 2000 x 1500, upright 1500 x 2000 fitted to 300 x 400; 2/8 covers it.
  write_jpeg("big.jpg", 2000, 1500, paint, 90, false, exif_block(6, false));
  ASSERT_EQ(show("big.jpg"), load_ok) << reason;
  EXPECT_EQ(report.decoded_width, 500);
  EXPECT_EQ(report.decoded_height, 375);
  EXPECT_EQ(fitted.width, 300);
  EXPECT_EQ(fitted.height, 400);
}

// Reduction averages: a fine pattern of black and white pixels, halved,
// becomes mid grey, never black or white.
TEST_F(LoaderTest, ReductionAveragesFineDetail) {
  write_png("checker.png", 1280, 800, [](int x, int y) {
    uint8_t c = (x + y) % 2 ? 255 : 0;
    return rgb{c, c, c};
  });
  ASSERT_EQ(show("checker.png"), load_ok) << reason;
  for (int y : {0, 100, 399})
    for (int x : {0, 320, 639}) {
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      uint16_t w = seen(x, y);
      int r = (w >> 4) & 0x0F, g = (w >> 8) & 0x0F, b = w & 0x0F;
      EXPECT_GE(r, 6);
      EXPECT_LE(r, 9);
      EXPECT_EQ(r, g);
      EXPECT_EQ(r, b);
    }
}

// Every way a PNG, a BMP and a JPEG can store the same two-colour picture
// (top half one colour, bottom half another) shows the same.
TEST_F(LoaderTest, StorageVariantsShowTheSamePicture) {
  const rgb top{v(15), v(10), 0}, bottom{0, v(5), v(13)};
  painter paint = [&](int, int y) { return y < 200 ? top : bottom; };
  struct variant {
    const char* name;
    std::function<void(const std::string&)> write;
  };
  const variant variants[] = {
      {"png rgb 8", [&](const std::string& p) { write_png(p, 640, 400, paint); }},
      {"png palette", [&](const std::string& p) { write_png(p, 640, 400, paint, png_kind::palette8); }},
      {"png rgb 16", [&](const std::string& p) { write_png(p, 640, 400, paint, png_kind::rgb16); }},
      {"png interlaced", [&](const std::string& p) { write_png(p, 640, 400, paint, png_kind::interlaced); }},
      {"bmp 1", [&](const std::string& p) { write_bmp(p, 640, 400, paint, 1); }},
      {"bmp 4", [&](const std::string& p) { write_bmp(p, 640, 400, paint, 4); }},
      {"bmp 8", [&](const std::string& p) { write_bmp(p, 640, 400, paint, 8); }},
      {"bmp 24", [&](const std::string& p) { write_bmp(p, 640, 400, paint, 24); }},
      {"bmp 32", [&](const std::string& p) { write_bmp(p, 640, 400, paint, 32); }},
      {"bmp 24 top-down", [&](const std::string& p) { write_bmp(p, 640, 400, paint, 24, true); }},
      {"bmp 8 top-down", [&](const std::string& p) { write_bmp(p, 640, 400, paint, 8, true); }},
      {"gif", [&](const std::string& p) { write_gif(p, 640, 400, {paint}); }},
      {"jpeg", [&](const std::string& p) { write_jpeg(p, 640, 400, paint, 100); }},
  };
  for (const variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    variant.write("picture.bin");
    ASSERT_EQ(show("picture.bin"), load_ok) << reason;
    for (int x : {0, 320, 639}) {
      EXPECT_EQ(seen(x, 0), word_of(15, 10, 0));
      EXPECT_EQ(seen(x, 190), word_of(15, 10, 0));
      EXPECT_EQ(seen(x, 210), word_of(0, 5, 13));
      EXPECT_EQ(seen(x, 399), word_of(0, 5, 13));
    }
  }
}

// A grey PNG and a grey JPEG are shown in grey levels.
TEST_F(LoaderTest, GreyPicturesShowGrey) {
  painter paint = [](int, int y) { return rgb{0, v(y < 200 ? 4 : 11), 0}; };
  write_png("grey.png", 640, 400, paint, png_kind::grey8);
  write_jpeg("grey.jpg", 640, 400, paint, 100, true);
  for (const char* path : {"grey.png", "grey.jpg"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(show(path), load_ok) << reason;
    EXPECT_EQ(seen(100, 100), word_of(4, 4, 4));
    EXPECT_EQ(seen(100, 300), word_of(11, 11, 11));
  }
}

// Transparent pixels of a PNG and of a GIF's first frame are black.
TEST_F(LoaderTest, TransparentPixelsAreBlack) {
  write_png("alpha.png", 640, 400, [](int, int) { return rgb{v(15), v(15), v(15)}; }, png_kind::rgba_half_transparent);
  ASSERT_EQ(show("alpha.png"), load_ok) << reason;
  EXPECT_EQ(seen(100, 200), 0);
  EXPECT_EQ(seen(500, 200), word_of(15, 15, 15));

  // Index 1 (green, the right half) is transparent.
  write_gif("alpha.gif", 640, 400, {[](int x, int) { return x < 320 ? rgb{v(15), 0, 0} : rgb{0, v(15), 0}; }}, 1);
  ASSERT_EQ(show("alpha.gif"), load_ok) << reason;
  EXPECT_EQ(seen(100, 200), word_of(15, 0, 0));
  EXPECT_EQ(seen(500, 200), 0);
}

// Of an animated GIF, the first frame is shown.
TEST_F(LoaderTest, AnimatedGifShowsItsFirstFrame) {
  write_gif("anim.gif", 640, 400,
            {[](int, int) { return rgb{v(15), 0, 0}; }, [](int, int) { return rgb{0, 0, v(15)}; }});
  ASSERT_EQ(show("anim.gif"), load_ok) << reason;
  EXPECT_EQ(seen(320, 200), word_of(15, 0, 0));
}

// A GIF frame smaller than its logical screen stands where the file puts
// it, the screen around it black; an interlaced frame's rows come back in
// order (top half red, bottom half blue).
TEST_F(LoaderTest, GifFrameIsPlacedOnItsScreen) {
  const rgb red{v(15), 0, 0}, blue{0, 0, v(15)};
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    gif_place place{200, 100, 120, 80, interlaced};
    write_gif("frame.gif", 640, 400, {[&](int, int y) { return y < 40 ? red : blue; }}, -1, place);
    ASSERT_EQ(show("frame.gif"), load_ok) << reason;
    EXPECT_EQ(seen(199, 120), 0);
    EXPECT_EQ(seen(200, 100), word_of(15, 0, 0));
    EXPECT_EQ(seen(319, 139), word_of(15, 0, 0));
    EXPECT_EQ(seen(200, 140), word_of(0, 0, 15));
    EXPECT_EQ(seen(319, 179), word_of(0, 0, 15));
    EXPECT_EQ(seen(320, 150), 0);
    EXPECT_EQ(seen(250, 180), 0);
    EXPECT_EQ(seen(250, 99), 0);
  }
}

// On an 8-colour machine the picture is made of 8 colours and still looks
// like itself: over every 16 x 16 block, the mean of what is shown is
// within 1.5 levels of the mean of the picture.
TEST_F(LoaderTest, EightColourMachineShowsThePictureInEightColours) {
  rebuild(machine::machine_options{false});
  auto level_of = [](int x) { return x * 15.0 / 639; };
  write_png("ramp.png", 640, 400, [&](int x, int) {
    uint8_t c = static_cast<uint8_t>(x * 255 / 639);
    return rgb{c, c, static_cast<uint8_t>(255 - c)};
  });
  ASSERT_EQ(show("ramp.png"), load_ok) << reason;
  std::set<uint16_t> levels;
  for (int by = 0; by < 400; by += 16)
    for (int bx = 0; bx < 640; bx += 16) {
      double r = 0, b = 0, want_r = 0, want_b = 0;
      for (int y = by; y < by + 16; ++y)
        for (int x = bx; x < bx + 16; ++x) {
          uint16_t w = seen(x, y);
          levels.insert(w);
          r += (w >> 4) & 0x0F;
          b += w & 0x0F;
          want_r += level_of(x);
          want_b += 15 - level_of(x);
        }
      SCOPED_TRACE("block at " + std::to_string(bx) + "," + std::to_string(by));
      EXPECT_NEAR(r / 256, want_r / 256, 1.5);
      EXPECT_NEAR(b / 256, want_b / 256, 1.5);
    }
  EXPECT_LE(levels.size(), 8u);
}

// A large photograph is decoded at the smallest scale that covers its
// fitted size: 4000 x 3000 at 2/8 is 1000 x 750 for 533 x 400, one row of
// it held at a time. The built tovload stays far below the memory that the
// full-size picture would take (4000 x 3000 x 3 bytes = 36 MB).
TEST_F(LoaderTest, LargeJpegIsDecodedScaled) {
  std::string path = dir + "/large.jpg";
  write_jpeg(path, 4000, 3000, [](int x, int y) {
    return rgb{static_cast<uint8_t>(x * 255 / 3999), static_cast<uint8_t>(y * 255 / 2999),
               static_cast<uint8_t>((x / 40 + y / 40) % 2 ? 200 : 40)};
  }, 85);
  ASSERT_EQ(show(path), load_ok) << reason;
  EXPECT_EQ(report.source_width, 4000);
  EXPECT_EQ(report.source_height, 3000);
  EXPECT_EQ(report.decoded_width, 1000);
  EXPECT_EQ(report.decoded_height, 750);
  EXPECT_EQ(report.scale_num * 4, report.scale_denom);
  EXPECT_LE(report.buffer_bytes, 1000u * 3);
  EXPECT_EQ(fitted.width, 533);
  EXPECT_EQ(fitted.height, 400);
  // (640 - 533) / 2 = 53: the bands left and right are colour 0.
  EXPECT_EQ(machine::pixel_colour(52, 200), 0);
  EXPECT_EQ(seen(52, 200), 0);
  EXPECT_EQ(machine::pixel_colour(586, 200), 0);

  // Peak memory of the program alone, as /usr/bin/time reports it for its
  // own child (a child of this test would count this process's memory too).
  std::string memory = dir + "/peak.txt";
  program_result r = run_program({"/usr/bin/time", "-f", "%M", "-o", memory, TOV_BUILD_DIR "/tovload", path}, "x", dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  long peak_kb = std::atol(read_file(memory).c_str());
  EXPECT_GT(peak_kb, 0) << read_file(memory);
  EXPECT_LT(peak_kb * 1024L, 36L * 1000 * 1000);
}

// A file that cannot be read gives one line "tovload: NAME: reason" on
// standard error, nothing on standard output, and exit code 1.
TEST_F(LoaderTest, UnreadableFilesGiveOneErrorLine) {
  std::string png_head = "\x89PNG\r\n\x1a\n";
  struct unreadable {
    const char* name;
    std::string bytes;      // written unless the file is to be missing
    bool missing;
    const char* reason;     // the line's reason, or its start
  };
  const unreadable cases[] = {
      {"missing.png", "", true, "No such file or directory"},
      {"empty.jpg", "", false, "empty file"},
      {"notes.png", "just some text\n", false, "not a picture (PNG, JPEG, GIF or BMP)"},
      {"broken.png", png_head + std::string(40, '\x55'), false, "broken PNG: "},
      {"broken.jpg", std::string("\xFF\xD8\xFF\xE0") + std::string(60, '\x11'), false, "broken JPEG: "},
      {"broken.gif", "GIF89a\x02", false, "broken GIF: "},
      {"broken.bmp", "BM\x10\x00", false, "broken BMP: "},
  };
  for (const unreadable& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.missing) write_bytes(c.name, c.bytes);
    program_result r = run_program({TOV_BUILD_DIR "/tovload", c.name}, "x", dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    std::string start = std::string("tovload: ") + c.name + ": " + c.reason;
    EXPECT_EQ(r.err.compare(0, start.size(), start), 0) << r.err;
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

// A BMP whose pixel data is cut short, and a BMP compression the loader
// does not read, are refused with their reason.
TEST_F(LoaderTest, BitmapsThatCannotBeShownAreRefused) {
  write_bmp("whole.bmp", 64, 64, [](int, int) { return rgb{1, 2, 3}; }, 24);
  std::string whole = read_file("whole.bmp");
  write_bytes("cut.bmp", whole.substr(0, whole.size() / 2));
  ASSERT_EQ(show("cut.bmp"), load_failed);
  EXPECT_STREQ(reason, "broken BMP: pixel data cut short");
  std::string rle = whole;
  rle[30] = 1;  // compression: run-length, 8 bits
  write_bytes("rle.bmp", rle);
  ASSERT_EQ(show("rle.bmp"), load_failed);
  EXPECT_STREQ(reason, "BMP compression 1 is not supported");
}

// Without a file, or with an option it does not know, tovload prints its
// usage and exits with code 2.
TEST_F(LoaderTest, UsageWithoutAFile) {
  const std::vector<std::vector<std::string>> calls = {
      {TOV_BUILD_DIR "/tovload"}, {TOV_BUILD_DIR "/tovload", "-q", "a.png"}, {TOV_BUILD_DIR "/tovload", "-w"}};
  for (const auto& argv : calls) {
    SCOPED_TRACE(argv.size());
    program_result r = run_program(argv, "", dir);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("usage: tovload [-w] FILE\n"), std::string::npos) << r.err;
  }
}

// Started on its own, tovload is the viewer: it waits for a key and exits
// 0 when one comes; with no key to read it ends as a run without input
// does, with code 1.
TEST_F(LoaderTest, OnItsOwnItWaitsForAKey) {
  write_png("pic.png", 64, 64, [](int, int) { return rgb{v(5), v(6), v(7)}; });
  program_result with_key = run_program({TOV_BUILD_DIR "/tovload", "pic.png"}, "x", dir);
  EXPECT_EQ(with_key.exit_code, 0) << with_key.err;
  program_result without = run_program({TOV_BUILD_DIR "/tovload", "pic.png"}, "", dir);
  EXPECT_EQ(without.exit_code, 1);
  EXPECT_NE(without.err, "");
}

// Started by TOV, tovload attaches to TOV's display: it exits 0 at once,
// without a key, and the picture with its palette and the graphics display
// switched on are in TOV's graphics memory afterwards. With -w it waits for
// a key first.
TEST_F(LoaderTest, StartedByTovItLeavesThePictureInTovsDisplay) {
  write_png("pic.png", 640, 400, [](int x, int) { return x < 320 ? rgb{v(9), v(2), v(4)} : rgb{v(1), v(14), v(6)}; });
  // The shared display and its variable end with the test, however it ends.
  struct back_to_private {
    ~back_to_private() {
      unsetenv(machine::display_fd_variable);
      machine::use_private_display();
    }
  } guard;
  ASSERT_EQ(machine::share_display(), 0);
  const machine::display_state& d = machine::display();
  ASSERT_EQ(d.graphics_display_on, 0);
  program_result r = run_program({TOV_BUILD_DIR "/tovload", "pic.png"}, "", dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(d.graphics_display_on, 1);
  EXPECT_EQ(d.colour_mode, 1);
  EXPECT_EQ(seen(100, 100), word_of(9, 2, 4));
  EXPECT_EQ(seen(500, 300), word_of(1, 14, 6));

  program_result waits = run_program({TOV_BUILD_DIR "/tovload", "-w", "pic.png"}, "x", dir);
  EXPECT_EQ(waits.exit_code, 0) << waits.err;
  program_result no_key = run_program({TOV_BUILD_DIR "/tovload", "-w", "pic.png"}, "", dir);
  EXPECT_EQ(no_key.exit_code, 1);
}

}  // namespace
}  // namespace tov::testing
