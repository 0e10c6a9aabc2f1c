// The kitty picture method: only the picture's own area sent, as a PNG of its
// colours, at the terminal's cell size; placed under the text where it stands, also
// on a 24-row terminal; shown again unsent; freed at the end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/present/picture_methods.h"
#include "machine/present/presenter.h"
#include "platform/graphics.h"
#include "tests/support/base64.h"
#include "tests/support/picture_layer_fixture.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

using PictureKittyTest = PictureLayer;

// A transmitted image as the terminal receives it.
struct sent_image {
  std::string control;  // the first chunk's keys
  int width = 0, height = 0;  // as the keys give them
  int png_width = 0, png_height = 0, bit_depth = 0, colour_type = 0;  // as the PNG says
  std::vector<uint32_t> pixels;  // 0xRRGGBB, read through the PNG's palette
  std::string placement;  // the placement command after it, if any
  uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * png_width + x]; }
};

// The value of key in a command's keys ("a=t,s=640,..."); -1 when absent.
int key_value(const std::string& keys, const std::string& key) {
  const std::string k = "," + keys.substr(0, keys.find(';')) + ",";
  const size_t at = k.find("," + key + "=");
  if (at == std::string::npos) return -1;
  return std::atoi(k.c_str() + at + key.size() + 2);
}

// A big-endian 32-bit number in bytes at at.
uint32_t u32(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Reads a PNG of 4-bit palette pixels with unfiltered rows (what the kitty
// method sends; other PNGs leave pixels empty): its chunks, CRCs checked.
void read_png(const std::string& png, sent_image* image) {
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return;
  std::string idat;
  std::vector<uint32_t> palette;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = u32(png, at);
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    if (crc != u32(png, at + 8 + length)) return;
    if (type == "IHDR") {
      image->png_width = static_cast<int>(u32(data, 0));
      image->png_height = static_cast<int>(u32(data, 4));
      image->bit_depth = static_cast<unsigned char>(data[8]);
      image->colour_type = static_cast<unsigned char>(data[9]);
    } else if (type == "PLTE") {
      for (size_t i = 0; i + 2 < data.size(); i += 3)
        palette.push_back(static_cast<uint32_t>(static_cast<unsigned char>(data[i]) << 16 |
                                                static_cast<unsigned char>(data[i + 1]) << 8 |
                                                static_cast<unsigned char>(data[i + 2])));
    } else if (type == "IDAT") {
      idat += data;
    }
    at += 12 + length;
  }
  if (image->bit_depth != 4 || image->colour_type != 3) return;
  const size_t row_bytes = 1 + (static_cast<size_t>(image->png_width) + 1) / 2;
  std::string rows(row_bytes * image->png_height, '\0');
  uLongf size = rows.size();
  if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                 reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
      size != rows.size())
    return;
  for (int y = 0; y < image->png_height; ++y) {
    if (rows[row_bytes * y] != 0) return;  // filter none
    for (int x = 0; x < image->png_width; ++x) {
      const auto byte = static_cast<unsigned char>(rows[row_bytes * y + 1 + x / 2]);
      const unsigned n = x % 2 ? byte & 15 : byte >> 4;
      if (n >= palette.size()) return;
      image->pixels.push_back(palette[n]);
    }
  }
}

// Reads the transmission at the start of images (the APC strings of a
// frame, without ESC _): its chunks joined, decoded and read as a PNG.
sent_image read_transmission(const std::vector<std::string>& images) {
  sent_image image;
  if (images.empty() || images[0].rfind("Ga=t,", 0) != 0) return image;
  image.control = images[0].substr(1, images[0].find(';') - 1);
  image.width = key_value(image.control, "s");
  image.height = key_value(image.control, "v");
  std::string png;
  size_t k = 0;
  for (; k < images.size(); ++k) {
    const std::string& chunk = images[k];
    png += testing::base64_decode(chunk.substr(chunk.find(';') + 1));
    if (chunk.find("m=0") != std::string::npos && chunk.find("m=0") < chunk.find(';')) break;
  }
  if (k + 1 < images.size()) image.placement = images[k + 1];
  read_png(png, &image);
  if (image.png_width != image.width || image.png_height != image.height) image.pixels.clear();
  return image;
}

constexpr uint32_t blue = 0x0000FF, red = 0xFF0000;

TEST_F(PictureKittyTest, KittySendsOncePlacesUnderTheTextAndShowsAgainWithoutSending) {
  m::use_picture_layer(m::kitty_picture);
  paint_halves();
  print("\x1b[5;11HT");
  std::string first = draw();
  // The whole screen's picture at 8 x 16 cells: a 640 x 400 PNG of its
  // colours, kept by the terminal under its id, answers off.
  sent_image image = read_transmission(term.images);
  ASSERT_EQ(image.pixels.size(), 640u * 400u) << image.control;
  EXPECT_EQ(image.control.rfind("a=t,f=100,s=640,v=400,i=9801,q=2,m=", 0), 0u) << image.control;
  EXPECT_EQ(image.pixel(0, 0), blue);
  EXPECT_EQ(image.pixel(319, 399), blue);
  EXPECT_EQ(image.pixel(320, 0), red);
  EXPECT_EQ(image.pixel(639, 399), red);
  // Placed at the top left under the text (z = -1), the cursor left alone.
  EXPECT_EQ(image.placement, "Ga=p,i=9801,p=1,z=-1,C=1,q=2");
  EXPECT_NE(first.find("\x1b[1;1H\x1b_Ga=p,"), std::string::npos);
  // The text stands over it in its own colour on black.
  EXPECT_EQ(term.cells[4][10].glyph, "T");
  EXPECT_EQ(term.cells[4][10].background, m::colour_black);

  // Text alone changing sends no image.
  print("\x1b[5;12HU");
  std::string text_only = draw();
  EXPECT_EQ(text_only.find("\x1b_G"), std::string::npos) << text_only;
  EXPECT_EQ(term.cells[4][11].glyph, "U");

  // Hiding deletes the placement, and only that.
  run([] { hide_graphics(); });
  std::string hidden = draw();
  ASSERT_EQ(term.images.size(), 1u) << hidden;
  EXPECT_EQ(term.images[0], "Ga=d,d=i,i=9801,p=1,q=2");
  EXPECT_EQ(frame(), "");  // nothing more while hidden

  // Showing places the image the terminal keeps: no image data again.
  run([] { show_graphics(); });
  std::string shown = draw();
  ASSERT_EQ(term.images.size(), 1u) << shown;
  EXPECT_EQ(term.images[0], "Ga=p,i=9801,p=1,z=-1,C=1,q=2");
  EXPECT_EQ(frame(), "");

  // The last frame frees the image, placement and data.
  std::string last = m::presenter_final_frame();
  term.feed(last);
  ASSERT_EQ(term.images.size(), 1u) << last;
  EXPECT_EQ(term.images[0], "Ga=d,d=I,i=9801,q=2");
}

// A picture with a black border: only its own area goes, scaled by nearest
// pixel to the cell size the terminal reported (10 x 20: 800 x 500 for the
// screen), and placed at its cell and pixel offset.
TEST_F(PictureKittyTest, KittySendsOnlyThePicturesAreaAtTheReportedCellSize) {
  m::use_picture_layer(m::kitty_picture);
  m::presenter_set_cell_pixels(10, 20);
  fill(80, 319, 40, 359, 1);
  fill(320, 559, 40, 359, 10);
  set_palette(10, 0x0F0);
  draw();
  sent_image image = read_transmission(term.images);
  // x 80..559 and y 40..359 of 640 x 400 are x 100..699 and y 50..449 of
  // 800 x 500.
  ASSERT_EQ(image.pixels.size(), 600u * 400u) << image.control;
  EXPECT_EQ(image.width, 600);
  EXPECT_EQ(image.height, 400);
  EXPECT_EQ(image.placement, "Ga=p,i=9801,p=1,Y=10,z=-1,C=1,q=2");
  // Every pixel is one of the picture's two colours; the edge between them
  // lies where the scaled pixels' centres cross x = 320 of the picture
  // (x 400 of 800, 300 of the area).
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x)
      ASSERT_EQ(image.pixel(x, y), x < 300 ? blue : red) << x << "," << y;
}

// On a 24-row terminal with the cursor on row 25 the rows 2 to 25 show: the
// placement starts one cell row into the image.
TEST_F(PictureKittyTest, KittyPlacesTheRowsTheTerminalShows) {
  m::use_picture_layer(m::kitty_picture);
  m::presenter_resize(80, 24);
  paint_halves();
  print("\x1b[25;1H");
  std::string bytes = draw();
  sent_image image = read_transmission(term.images);
  EXPECT_EQ(image.height, 400);
  EXPECT_EQ(image.placement, "Ga=p,i=9801,p=1,y=16,h=384,z=-1,C=1,q=2");
  // Back on rows 1 to 24: the terminal is cleared to show other rows,
  // which takes kitty's image with it: deleted by its id (where a terminal
  // kept it), sent again and placed.
  print("\x1b[1;1H");
  bytes = draw();
  ASSERT_FALSE(term.images.empty()) << bytes.substr(0, 200);
  EXPECT_EQ(term.images[0], "Ga=d,d=I,i=9801,q=2");
  term.images.erase(term.images.begin());
  image = read_transmission(term.images);
  EXPECT_EQ(image.height, 400) << bytes.substr(0, 200);
  EXPECT_EQ(image.placement, "Ga=p,i=9801,p=1,y=0,h=384,z=-1,C=1,q=2");
}

TEST_F(PictureKittyTest, KittySendsANewPictureAnew) {
  m::use_picture_layer(m::kitty_picture);
  paint_halves();
  draw();
  fill(0, 639, 0, 199, 8);  // the top half grey: a new picture while shown
  std::string next = draw();
  ASSERT_FALSE(term.images.empty()) << next;
  EXPECT_EQ(term.images[0].rfind("Ga=t,", 0), 0u);
  sent_image image = read_transmission(term.images);
  ASSERT_EQ(image.pixels.size(), 640u * 400u);
  EXPECT_EQ(image.pixel(0, 0), 0x777777u);
  EXPECT_EQ(image.pixel(0, 399), blue);
}

// A picture of noise in all 16 colours: many chunks, each pixel the
// picture's own colour.
TEST_F(PictureKittyTest, KittySendsABusyPictureInChunksPixelForPixel) {
  m::use_picture_layer(m::kitty_picture);
  paint_noise();
  draw();
  ASSERT_GT(term.images.size(), 3u);
  for (size_t k = 1; k + 1 < term.images.size(); ++k)
    ASSERT_EQ(term.images[k].rfind("Gm=", 0), 0u) << k;
  sent_image image = read_transmission(term.images);
  ASSERT_EQ(image.pixels.size(), 640u * 400u);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(image.pixel(x, y), shown_colour(x, y)) << x << "," << y;
}

TEST_F(PictureKittyTest, KittyPictureChangedByTheHiddenPaletteEntryIsSentAgain) {
  m::use_picture_layer(m::kitty_picture);
  set_palette(0, 0xFFF);  // a loader's white colour 0, used by the picture
  paint_halves();
  fill(0, 7, 0, 0, 0);
  draw();
  run([] { hide_graphics(); });  // colour 0 becomes black
  draw();
  run([] { show_graphics(); });
  std::string shown = draw();
  ASSERT_FALSE(term.images.empty()) << shown;
  EXPECT_EQ(term.images[0].rfind("Ga=t,", 0), 0u);  // the picture as it now looks
}

// kitty frees an image with the screen it stands on (ED 2): every frame
// that clears the terminal sends the picture anew and places it, the
// continue after a stop (whose way out deleted the image) and a resize
// alike; a placement by id alone would find no image. Between them, the
// way out without a last frame deletes the image by its id.
TEST_F(PictureKittyTest, KittySendsAgainAfterTheTerminalWasCleared) {
  m::use_picture_layer(m::kitty_picture);
  paint_halves();
  draw();
  const std::string deleted = "\x1b_Ga=d,d=I,i=9801,q=2\x1b\\";
  EXPECT_EQ(m::presenter_picture_removal(), deleted);
  const struct {
    const char* what;
    void (*change)();
    const char* placement;
  } clears[] = {
      {"continued after a stop", [] { m::presenter_invalidate(); }, "Ga=p,i=9801,p=1,z=-1,C=1,q=2"},
      {"resized to 100 x 30", [] { m::presenter_resize(100, 30); }, "Ga=p,i=9801,p=1,z=-1,C=1,q=2"},
      {"resized back to 80 x 24, the cursor on row 25",
       [] {
         m::presenter_resize(80, 24);
         std::printf("\x1b[25;1H");
       },
       "Ga=p,i=9801,p=1,y=16,h=384,z=-1,C=1,q=2"},
      {"resized to 80 x 25", [] { m::presenter_resize(80, 25); }, "Ga=p,i=9801,p=1,z=-1,C=1,q=2"},
  };
  for (const auto& c : clears) {
    SCOPED_TRACE(c.what);
    run(c.change);
    const std::string again = draw();
    ASSERT_NE(again.find("\x1b[2J"), std::string::npos);
    ASSERT_FALSE(term.images.empty()) << again.substr(0, 200);
    EXPECT_EQ(term.images[0], "Ga=d,d=I,i=9801,q=2");  // where a terminal kept it through the clear
    term.images.erase(term.images.begin());
    const sent_image image = read_transmission(term.images);
    ASSERT_EQ(image.pixels.size(), 640u * 400u) << again.substr(0, 200);
    EXPECT_EQ(image.pixel(0, 0), blue);
    EXPECT_EQ(image.pixel(639, 399), red);
    EXPECT_EQ(image.placement, c.placement);
    EXPECT_LT(again.find("\x1b[2J"), again.find("\x1b_Ga=t,"));
    EXPECT_EQ(m::presenter_picture_removal(), deleted);
  }
  // Hidden: the placement goes, the image stays until the end.
  run([] { hide_graphics(); });
  draw();
  EXPECT_EQ(m::presenter_picture_removal(), deleted);
  // The last frame deletes it: nothing is left to take off.
  term.feed(m::presenter_final_frame());
  EXPECT_EQ(m::presenter_picture_removal(), "");
}

// Another method chosen while kitty holds the picture (later answers of a
// terminal that is not kitty after all): until the next frame, a way out
// still deletes the image; that frame deletes it and draws by the new
// method, and nothing of kitty's is left to take off after it.
TEST_F(PictureKittyTest, KittyPictureIsTakenOffWhenAnotherMethodIsChosen) {
  m::use_picture_layer(m::kitty_picture);
  paint_halves();
  draw();
  const std::string deleted = "\x1b_Ga=d,d=I,i=9801,q=2\x1b\\";
  ASSERT_NE(m::presenter_picture_removal().find(deleted), std::string::npos);
  m::change_picture_layer(m::symbol_picture);
  EXPECT_NE(m::presenter_picture_removal().find(deleted), std::string::npos);
  m::presenter_invalidate();
  const std::string next = draw();
  ASSERT_FALSE(term.images.empty()) << next.substr(0, 200);
  EXPECT_EQ(term.images[0], "Ga=d,d=I,i=9801,q=2");
  EXPECT_EQ(term.images.size(), 1u);
  EXPECT_EQ(m::presenter_picture_removal().find("\x1b_G"), std::string::npos);
  EXPECT_EQ(draw().find("\x1b_G"), std::string::npos);
}

TEST_F(PictureKittyTest, KittySendsNothingForABlackGraphicsLayer) {
  m::use_picture_layer(m::kitty_picture);
  print("\x1b[1;1Hmenu");
  std::string bytes = draw();  // graphics on since the mode set, but all black
  EXPECT_EQ(bytes.find("\x1b_G"), std::string::npos) << bytes;
}

}  // namespace
}  // namespace tov::testing
