// The decoders: every format told from its bytes, in its place and colours in tovload's -o picture,
// orientations, cut and damaged files; the storage variants of PNG, BMP, GIF and JPEG, grey,
// transparency, GIF frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/camera_picture_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"
#include "tests/support/shown_picture.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

using DecodeTest = LoaderTest;

// A picture of four quadrants of known colours, 64 x 48, shown unscaled at
// 288, 176 on the black border.
const uint16_t quadrant_levels[4] = {0x3C1, 0xB24, 0x51D, 0xEEA};  // green, red, blue levels
rgb quadrant_colour(int k) {
  const uint16_t w = quadrant_levels[k];
  return rgb{v(w >> 4 & 0xF), v(w >> 8 & 0xF), v(w & 0xF)};
}
painter quadrants = [](int x, int y) { return quadrant_colour((y < 24 ? 0 : 2) + (x < 32 ? 0 : 1)); };
constexpr int quad_left = 288, quad_top = 176;

// The writers of every format, lossless or not, each given a file name.
struct format_case {
  const char* name;
  bool lossless;
  std::function<void(const std::string&, int w, int h, const painter&, int orientation)> write;
};
const std::vector<format_case>& formats() {
  static const std::vector<format_case> all = {
      {"picture.png", true, [](const std::string& p, int w, int h, const painter& f, int) { write_png(p, w, h, f); }},
      {"picture.jpg", false,
       [](const std::string& p, int w, int h, const painter& f, int o) { write_jpeg(p, w, h, f, 95, false, exif_block(o, false)); }},
      {"picture.gif", true, [](const std::string& p, int w, int h, const painter& f, int) { write_gif(p, w, h, {f}); }},
      {"picture.bmp", true, [](const std::string& p, int w, int h, const painter& f, int) { write_bmp(p, w, h, f, 24); }},
      {"lossless.webp", true,
       [](const std::string& p, int w, int h, const painter& f, int o) { write_webp(p, w, h, f, true, o); }},
      {"lossy.webp", false,
       [](const std::string& p, int w, int h, const painter& f, int o) { write_webp(p, w, h, f, false, o); }},
      {"picture.heic", false,
       [](const std::string& p, int w, int h, const painter& f, int o) { write_heif(p, w, h, f, false, o); }},
      {"picture.avif", false,
       [](const std::string& p, int w, int h, const painter& f, int o) { write_heif(p, w, h, f, true, o); }},
      {"strips.tif", true,
       [](const std::string& p, int w, int h, const painter& f, int o) { write_tiff(p, w, h, f, tiff_kind::strips, o); }},
      {"tiles.tif", true,
       [](const std::string& p, int w, int h, const painter& f, int o) { write_tiff(p, w, h, f, tiff_kind::tiled_lzw, o); }},
  };
  return all;
}

// The formats that carry an orientation.
bool has_orientation(const std::string& name) { return name.find(".png") == std::string::npos &&
                                                       name.find(".gif") == std::string::npos &&
                                                       name.find(".bmp") == std::string::npos; }

// Runs the built tovload -o on a file in dir and reads the picture back.
shown_picture shown_by_tovload(const std::string& dir, const std::string& name, program_result& result) {
  std::remove((dir + "/shown.png").c_str());
  result = run_program({TOV_BUILD_DIR "/tovload", "-o", "shown.png", name}, "", dir);
  return read_shown_png(dir + "/shown.png");
}

// Whether two palette words are within a level of each other in every
// channel.
bool near(uint16_t a, uint16_t b) {
  for (int shift : {0, 4, 8})
    if (std::abs((a >> shift & 0xF) - (b >> shift & 0xF)) > 1) return false;
  return true;
}

// The four quadrants stand in their places in their colours (exactly for
// lossless files, within a level for the others), at every point 3 pixels
// or more inside them, and the border around the picture is black.
void expect_quadrants(const shown_picture& shown, bool exact) {
  ASSERT_FALSE(shown.words.empty());
  EXPECT_TRUE(shown.exact_levels);
  int wrong = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      if (x % 32 < 3 || x % 32 > 28 || y % 24 < 3 || y % 24 > 20) continue;
      const uint16_t want = quadrant_levels[(y < 24 ? 0 : 2) + (x < 32 ? 0 : 1)];
      const uint16_t got = shown.at(quad_left + x, quad_top + y);
      wrong += exact ? got != want : !near(got, want);
    }
  EXPECT_EQ(wrong, 0);
  for (int x : {quad_left - 1, quad_left + 64}) EXPECT_EQ(shown.at(x, quad_top + 10), 0) << x;
  for (int y : {quad_top - 1, quad_top + 48}) EXPECT_EQ(shown.at(quad_left + 10, y), 0) << y;
}

// Every format, told from its bytes whatever the file is called, shows a
// picture of four known colours in its place in the picture tovload -o
// writes: exactly for lossless files, within a level for lossy ones.
TEST_F(DecodeTest, EveryFormatShowsItsColoursInPlace) {
  for (const format_case& format : formats()) {
    SCOPED_TRACE(format.name);
    format.write(dir + "/" + format.name, 64, 48, quadrants, 1);
    // Named without an extension: the bytes tell the format.
    ASSERT_EQ(std::rename((dir + "/" + format.name).c_str(), (dir + "/PICTURE").c_str()), 0);
    program_result r;
    shown_picture shown = shown_by_tovload(dir, "PICTURE", r);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    expect_quadrants(shown, format.lossless);
  }
}

// A picture stored turned or mirrored, with the orientation (1 to 8) that
// stands it upright, shows the same upright picture in every format that
// carries one: a JPEG's and a WebP's Exif orientation, HEIC's and AVIF's
// turn and mirror, TIFF's orientation tag (in strips and in tiles).
TEST_F(DecodeTest, OrientationsOneToEightShowTheSamePicture) {
  for (const format_case& format : formats()) {
    if (!has_orientation(format.name)) continue;
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(format.name) + " orientation " + std::to_string(orientation));
      int w = 0, h = 0;
      painter stored = stored_for(orientation, 64, 48, quadrants, w, h);
      format.write(dir + "/" + format.name, w, h, stored, orientation);
      program_result r;
      shown_picture shown = shown_by_tovload(dir, format.name, r);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      expect_quadrants(shown, format.lossless);
    }
  }
}

// A file of every format cut short, cut to its first bytes, damaged in the
// middle of its data and damaged in its header gives a picture (exit 0,
// the picture written) or one line naming the file with the reason (exit
// 1, nothing written), never anything else; under the sanitizers too, whose
// reports would break the one line. Cut at 60 %, the lossless files and
// the codecs that decode what is there show their top rows.
TEST_F(DecodeTest, CutAndDamagedFilesGiveAPictureOrOneLine) {
  painter picture = [](int x, int y) {
    return y < 150 ? quadrant_colour(x < 320 ? 0 : 1) : rgb{v(x / 40), v((y - 150) / 32), v(6)};  // 128 colours below
  };
  struct spoiling {
    const char* what;
    std::function<std::string(std::string)> spoil;
  };
  const spoiling spoilings[] = {
      {"cut at 60 %", [](std::string b) { return b.substr(0, b.size() * 6 / 10); }},
      {"cut to 20 bytes", [](std::string b) { return b.substr(0, 20); }},
      {"damaged in its data", [](std::string b) { return b.replace(b.size() / 2, 32, 32, 'Z'); }},
      {"damaged in its header", [](std::string b) { return b.replace(12, 24, 24, '\xff'); }},
  };
  // Cut at 60 %, these show the rows before the cut, the top left quadrant
  // among them (a BMP stored bottom-up holds its lower rows first; libtiff
  // writes the directory of tiles.tif last, and a cut loses it).
  const std::vector<std::string> show_top = {"picture.png", "picture.jpg", "picture.gif", "lossless.webp",
                                             "lossy.webp", "picture.heic", "picture.avif", "strips.tif"};
  for (const format_case& format : formats()) {
    format.write(dir + "/whole", 640, 400, picture, 1);
    const std::string whole = read_file(dir + "/whole");
    ASSERT_GT(whole.size(), 100u) << format.name;
    for (const spoiling& s : spoilings) {
      SCOPED_TRACE(std::string(format.name) + " " + s.what);
      write_file(dir + "/" + format.name, s.spoil(whole));
      program_result r;
      shown_picture shown = shown_by_tovload(dir, format.name, r);
      if (r.exit_code == 0) {
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(shown.words.empty());
      } else {
        EXPECT_EQ(r.exit_code, 1);
        const std::string start = std::string("tovload: ") + format.name + ": ";
        EXPECT_EQ(r.err.compare(0, start.size(), start), 0) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_TRUE(shown.words.empty());
      }
      const bool top_shown = std::string(s.what) == "cut at 60 %" &&
                             std::find(show_top.begin(), show_top.end(), format.name) != show_top.end();
      if (top_shown) {
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(near(shown.at(100, 50), quadrant_levels[0])) << std::hex << shown.at(100, 50);
      }
    }
  }
}

// A TIFF cut short (its directory first, as cameras and scanners write
// it) shows every whole strip before the cut; the strip the cut falls in,
// and all below, are black.
TEST_F(DecodeTest, TiffCutShortShowsEveryWholeStrip) {
  write_tiff(dir + "/whole.tif", 640, 400, [](int, int) { return rgb{v(4), v(12), v(7)}; });
  const std::string whole = read_file(dir + "/whole.tif");
  const size_t pixels = size_t{640} * 400 * 3, strip = size_t{640} * 8 * 3;
  // 25 strips of 8 rows and part of the 26th.
  write_file(dir + "/cut.tif", whole.substr(0, whole.size() - pixels + 25 * strip + strip / 2));
  ASSERT_EQ(show("cut.tif"), load_ok) << reason;
  for (int x : {0, 639}) {
    EXPECT_EQ(seen(x, 0), word_of(4, 12, 7));
    EXPECT_EQ(seen(x, 199), word_of(4, 12, 7));
    EXPECT_EQ(seen(x, 200), 0);
    EXPECT_EQ(seen(x, 399), 0);
  }
}

// A JPEG damaged after its last row (an unknown marker before its end), or
// in a later restart interval (a restart marker turned into the start of a
// coding process libjpeg does not read), shows its picture: every row
// before the damage in its colour (libjpeg gives up at the marker, after
// the rows are decoded). So does a progressive JPEG whose last scan is
// damaged (libjpeg gives up before the first row; the file cut before
// that scan decodes).
TEST_F(DecodeTest, JpegDamagedAfterItsRowsShowsThem) {
  const rgb top{v(15), v(10), 0}, bottom{0, v(5), v(13)};
  painter paint = [&](int, int y) { return y < 200 ? top : bottom; };
  write_jpeg("tail.jpg", 640, 400, paint, 95);
  std::string tail = read_file(dir + "/tail.jpg");
  ASSERT_EQ(tail.substr(tail.size() - 2), "\xff\xd9");
  write_file(dir + "/tail.jpg", tail.insert(tail.size() - 2, "\xff\x02"));
  write_jpeg("restart.jpg", 640, 400, paint, 95, false, "", 10);
  std::string restart = read_file(dir + "/restart.jpg");
  std::vector<size_t> markers;  // the restart markers
  for (size_t at = restart.find('\xff'); at != std::string::npos; at = restart.find('\xff', at + 1))
    if (at + 1 < restart.size() && (restart[at + 1] & 0xF8) == 0xD0) markers.push_back(at);
  ASSERT_GT(markers.size(), 50u);
  restart[markers[markers.size() * 8 / 10] + 1] = '\xc8';  // a coding process libjpeg does not read
  write_file(dir + "/restart.jpg", restart);
  // Progressive: every scan is read before the first row, and the last
  // scan's header is damaged; the scans before it show the picture.
  write_jpeg("scans.jpg", 640, 400, paint, 95, false, "", 0, true);
  std::string scans = read_file(dir + "/scans.jpg");
  const size_t last_scan = scans.rfind("\xff\xda");
  ASSERT_NE(last_scan, std::string::npos);
  scans.replace(last_scan + 5, 4, "\x77\x77\x77\x77");
  write_file(dir + "/scans.jpg", scans);
  for (const char* name : {"tail.jpg", "restart.jpg", "scans.jpg"}) {
    SCOPED_TRACE(name);
    program_result r;
    shown_picture shown = shown_by_tovload(dir, name, r);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(shown.words.empty());
    if (shown.words.empty()) continue;
    for (int x : {0, 320, 639}) {
      EXPECT_EQ(shown.at(x, 10), word_of(15, 10, 0));
      EXPECT_EQ(shown.at(x, 190), word_of(15, 10, 0));
      EXPECT_EQ(shown.at(x, 210), word_of(0, 5, 13));
    }
  }
}

// Every way a PNG, a BMP and a JPEG can store the same two-colour picture
// (top half one colour, bottom half another) shows the same.
TEST_F(DecodeTest, StorageVariantsShowTheSamePicture) {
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
TEST_F(DecodeTest, GreyPicturesShowGrey) {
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
TEST_F(DecodeTest, TransparentPixelsAreBlack) {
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
TEST_F(DecodeTest, AnimatedGifShowsItsFirstFrame) {
  write_gif("anim.gif", 640, 400,
            {[](int, int) { return rgb{v(15), 0, 0}; }, [](int, int) { return rgb{0, 0, v(15)}; }});
  ASSERT_EQ(show("anim.gif"), load_ok) << reason;
  EXPECT_EQ(seen(320, 200), word_of(15, 0, 0));
}

// A GIF frame smaller than its logical screen stands where the file puts
// it, the screen around it black; an interlaced frame's rows come back in
// order (top half red, bottom half blue).
TEST_F(DecodeTest, GifFrameIsPlacedOnItsScreen) {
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

// A BMP cut short shows the rows it holds (stored bottom-up: the lower
// half), the rest black; one cut before its first whole row, and a BMP
// compression the loader does not read, are refused with their reason.
TEST_F(DecodeTest, BitmapsCutShortShowWhatTheyHold) {
  write_bmp("whole.bmp", 64, 64, [](int, int) { return rgb{v(3), v(9), v(12)}; }, 24);
  std::string whole = read_file("whole.bmp");
  write_bytes("cut.bmp", whole.substr(0, whole.size() - 32 * 64 * 3));
  ASSERT_EQ(show("cut.bmp"), load_ok) << reason;
  // 64 x 64 at 288, 168: rows 168..199 black, 200..231 the picture.
  EXPECT_EQ(seen(300, 180), 0);
  EXPECT_EQ(seen(300, 199), 0);
  EXPECT_EQ(seen(300, 200), word_of(3, 9, 12));
  EXPECT_EQ(seen(351, 231), word_of(3, 9, 12));
  write_bytes("cut.bmp", whole.substr(0, 54 + 100));
  ASSERT_EQ(show("cut.bmp"), load_failed);
  EXPECT_STREQ(reason, "broken BMP: pixel data cut short");
  std::string rle = whole;
  rle[30] = 1;  // compression: run-length, 8 bits
  write_bytes("rle.bmp", rle);
  ASSERT_EQ(show("rle.bmp"), load_failed);
  EXPECT_STREQ(reason, "BMP compression 1 is not supported");
}

}  // namespace
}  // namespace tov::testing
