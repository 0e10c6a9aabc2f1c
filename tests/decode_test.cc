// The decoders: every storage variant of PNG, BMP, GIF and JPEG, grey, transparency, GIF frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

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

// A BMP cut short shows the rows it holds (stored bottom-up: the lower
// half), the rest black; one cut before its first whole row, and a BMP
// compression the loader does not read, are refused with their reason.
TEST_F(LoaderTest, BitmapsCutShortShowWhatTheyHold) {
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
