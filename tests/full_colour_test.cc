// The picture in full colour beside the planes: the layer a loader leaves
// with the planes it wrote (tovload --full), which stands for them only
// while they are still what is shown; the picture methods reading it
// (kitty an RGB PNG, sixel in up to 256 registers, block symbols in true
// colour); and tovload --full on its own on a terminal that has sixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "loader/machine_output.h"
#include "machine/interrupts_and_ports.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/full_colour_layer.h"
#include "machine/present/picture_methods.h"
#include "machine/present/picture_pixels.h"
#include "machine/present/presenter.h"
#include "platform/graphics.h"
#include "tests/support/base64.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"
#include "tests/support/picture_layer_fixture.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/shown_picture.h"
#include "tests/support/sixel_image.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

constexpr int screen_w = 640, screen_h = 400;

// A screen of red, green, blue bytes painted pixel by pixel.
std::vector<uint8_t> screen_of(const painter& paint) {
  std::vector<uint8_t> screen(static_cast<size_t>(screen_w) * screen_h * 3);
  for (int y = 0; y < screen_h; ++y)
    for (int x = 0; x < screen_w; ++x) {
      const rgb c = paint(x, y);
      uint8_t* p = &screen[(static_cast<size_t>(y) * screen_w + x) * 3];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  return screen;
}

// A colour as 0xRRGGBB.
uint32_t packed(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]; }

// A picture of colours off the 4-bit levels in a rectangle x 80..559, y
// 40..359, black around it: red along x, green along y, blue fixed.
rgb bordered_gradient(int x, int y) {
  if (x < 80 || x >= 560 || y < 40 || y >= 360) return {0, 0, 0};
  return {static_cast<uint8_t>(10 + (x - 80) * 235 / 479), static_cast<uint8_t>(5 + (y - 40) * 240 / 319), 77};
}

// 216 colours (six steps a channel, 51 apart: each a register shows
// exactly) in tiles of 32 x 25 pixels across the whole screen (320 tiles,
// the first 104 colours twice).
rgb tiles(int x, int y) {
  const int n = (y / 25 * 20 + x / 32) % 216;
  return {static_cast<uint8_t>(n / 36 * 51), static_cast<uint8_t>(n / 6 % 6 * 51), static_cast<uint8_t>(n % 6 * 51)};
}

// The PNG of a kitty transmission (APC strings without ESC _, the first
// starting with a=t), its chunks joined; empty when there is none.
std::string transmitted_png(const std::vector<std::string>& images) {
  std::string png;
  bool sending = false;
  for (const std::string& chunk : images) {
    if (chunk.rfind("Ga=t,", 0) == 0) sending = true;
    if (!sending) continue;
    png += testing::base64_decode(chunk.substr(chunk.find(';') + 1));
    const std::string keys = chunk.substr(0, chunk.find(';'));
    if (keys.find("m=0") != std::string::npos) break;
  }
  return png;
}

// The first sixel image of a frame (its DCS string), decoded.
sixel_image first_sixel(const std::vector<std::string>& images) {
  for (const std::string& image : images)
    if (image.find('q') != std::string::npos && image.find("\"1;1;") != std::string::npos) return decode_sixel(image);
  return {};
}

// The colour a register shows, as 0xRRGGBB of 8-bit values.
uint32_t register_colour(const sixel_image& image, int reg) {
  const uint32_t percents = image.registers.at(reg);
  auto level = [](uint32_t p) { return (p * 255 + 50) / 100; };
  return level(percents >> 16 & 0xFF) << 16 | level(percents >> 8 & 0xFF) << 8 | level(percents & 0xFF);
}

class FullColourTest : public PictureLayer {
 protected:
  // Planes as a loader leaves them (the two halves), and beside them the
  // full-colour screen.
  void leave(const std::vector<uint8_t>& rgb) {
    paint_halves();
    m::leave_full_colour(rgb.data());
  }
};

// What the layer counts for after each thing that may happen to the
// display: it stays while the planes it was left with are shown, whatever
// the palette and the display switches do, and goes as soon as the shown
// planes change.
TEST_F(FullColourTest, TheLayerStandsForThePlanesItWasLeftWithOnly) {
  struct step {
    const char* what;
    std::function<void()> act;
    bool kept;
  };
  const step steps[] = {
      {"nothing more", [] {}, true},
      {"the graphics hidden and shown again", [] { hide_graphics(); show_graphics(); }, true},
      {"a palette entry changed", [] { set_palette(3, 0x123); }, true},
      {"the text cleared", [] { clear_screen(0); }, true},
      {"the page not shown written", [] {
         m::outp(0xA6, 1);
         m::poke_byte(0xA800, 100, 0x5A);
         m::outp(0xA6, 0);
       }, true},
      {"text and graphics cleared", [] { clear_screen(2); }, false},
      {"one byte of a shown plane written", [] { m::poke_byte(0xB000, 4000, 0xA5); }, false},
      {"the other page shown", [] { m::outp(0xA4, 1); }, false},
      {"the 8-colour mode set", [] { m::outp(0x6A, 0); }, false},
      {"a loader that left only planes", [] { m::drop_full_colour(); }, false},
  };
  const std::vector<uint8_t> rgb = screen_of(bordered_gradient);
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    run([] { setup_video(); });
    leave(rgb);
    ASSERT_NE(m::current_picture().rgb, nullptr);
    run(s.act);
    const uint8_t* layer = m::shown_full_colour();
    const uint8_t* shown = m::current_picture().rgb;
    if (s.kept) {
      ASSERT_NE(layer, nullptr);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(std::memcmp(shown, rgb.data(), rgb.size()), 0);
    } else {
      EXPECT_EQ(layer, nullptr);
      EXPECT_EQ(shown, nullptr);
    }
  }
}

// kitty gets the picture's own area in full colour: an 8-bit RGB PNG whose
// pixels are the layer's, at 8 x 16 cells exactly, at 10 x 20 scaled by
// nearest pixel.
TEST_F(FullColourTest, KittySendsThePicturesAreaAsAnRgbPng) {
  m::use_picture_layer(m::kitty_picture);
  const std::vector<uint8_t> rgb = screen_of(bordered_gradient);
  leave(rgb);
  struct cells {
    int width, height;
  };
  for (const cells c : {cells{8, 16}, cells{10, 20}}) {
    SCOPED_TRACE(c.width);
    m::presenter_set_cell_pixels(c.width, c.height);
    draw();
    const png_pixels png = read_png_bytes(transmitted_png(term.images));
    // x 80..559 and y 40..359 of the screen, scaled as the cells are.
    const int x0 = m::scaled_edge(80, 80 * c.width, screen_w), x1 = m::scaled_edge(560, 80 * c.width, screen_w);
    const int y0 = m::scaled_edge(40, 25 * c.height, screen_h), y1 = m::scaled_edge(360, 25 * c.height, screen_h);
    ASSERT_EQ(png.width, x1 - x0);
    ASSERT_EQ(png.height, y1 - y0);
    EXPECT_TRUE(png.rgb_stored);
    int wrong = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) {
        const int sx = m::scaled_source(x0 + x, 80 * c.width, screen_w);
        const int sy = m::scaled_source(y0 + y, 25 * c.height, screen_h);
        wrong += packed(png.at(x, y)) != packed(&rgb[(static_cast<size_t>(sy) * screen_w + sx) * 3]);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Sixel: a picture of 216 colours that registers show exactly comes out
// pixel for pixel in them, in 216 registers; a smooth picture of
// thousands of colours is dithered into at most 256, every block of 8 x 8
// pixels near its own mean colour.
TEST_F(FullColourTest, SixelShowsUpTo256ColoursExactlyAndMoreDitheredNearThem) {
  m::use_picture_layer(m::sixel_picture);
  const std::vector<uint8_t> exact = screen_of(tiles);
  leave(exact);
  draw();
  sixel_image image = first_sixel(term.images);
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.width, screen_w);
  ASSERT_EQ(image.height, screen_h);
  EXPECT_EQ(image.registers.size(), 216u);
  int wrong = 0;
  for (int y = 0; y < screen_h; ++y)
    for (int x = 0; x < screen_w; ++x)
      wrong += image.at(x, y) < 0 ||
               register_colour(image, image.at(x, y)) != packed(&exact[(static_cast<size_t>(y) * screen_w + x) * 3]);
  EXPECT_EQ(wrong, 0);

  const std::vector<uint8_t> smooth = screen_of([](int x, int y) {
    return rgb{static_cast<uint8_t>(x * 255 / 639), static_cast<uint8_t>(y * 255 / 399),
               static_cast<uint8_t>(128 + 100 * std::sin(x / 50.0 + y / 70.0))};
  });
  run([] { clear_screen(2); });
  leave(smooth);
  draw();
  image = first_sixel(term.images);
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.width, screen_w);
  EXPECT_GT(image.registers.size(), 16u);
  EXPECT_LE(image.registers.size(), 256u);
  // The blocks' mean colours, channel by channel: their RMS difference
  // from the picture's, and how many differ by more than 8 levels (at the
  // corners of the colour cube, which dithering between registers chosen
  // inside the colours reaches last).
  double squares = 0;
  int far = 0, blocks = 0;
  for (int by = 0; by + 8 <= screen_h; by += 8)
    for (int bx = 0; bx < screen_w; bx += 8, ++blocks) {
      double shown[3] = {0, 0, 0}, wanted[3] = {0, 0, 0};
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const uint32_t c = register_colour(image, image.at(x, y));
          const uint8_t* p = &smooth[(static_cast<size_t>(y) * screen_w + x) * 3];
          for (int k = 0; k < 3; ++k) {
            shown[k] += c >> (16 - 8 * k) & 0xFF;
            wanted[k] += p[k];
          }
        }
      for (int k = 0; k < 3; ++k) {
        const double d = (shown[k] - wanted[k]) / 64;
        squares += d * d;
        far += std::abs(d) > 8;
      }
    }
  EXPECT_LT(std::sqrt(squares / (3 * blocks)), 3.0);
  EXPECT_LT(far, 3 * blocks / 100);
}

// At the terminal's own cell size (10 x 20: 800 x 500 pixels) the sixel
// holds the full-colour picture scaled by nearest pixel, every pixel in its
// own colour; a character over it stands on the mean of the full colours
// under its cell.
TEST_F(FullColourTest, SixelAtTheCellSizeAndTextOnTheFullColours) {
  m::use_picture_layer(m::sixel_picture);
  m::presenter_set_cell_pixels(10, 20);
  const std::vector<uint8_t> exact = screen_of(tiles);
  leave(exact);
  print("\x1b[1;11HT");
  draw();
  const sixel_image image = first_sixel(term.images);
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.width, 800);
  ASSERT_EQ(image.height, 500);
  int wrong = 0;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 800; ++x) {
      const int sx = m::scaled_source(x, 800, screen_w), sy = m::scaled_source(y, 500, screen_h);
      wrong += register_colour(image, image.at(x, y)) != packed(&exact[(static_cast<size_t>(sy) * screen_w + sx) * 3]);
    }
  EXPECT_EQ(wrong, 0);
  // The cell at column 10, row 0 covers x 80..87, y 0..15: one tile.
  const rgb under = tiles(80, 0);
  EXPECT_EQ(term.cells[0][10].glyph, "T");
  EXPECT_EQ(term.cells[0][10].background,
            m::colour_rgb | (static_cast<uint32_t>(under.r) << 16 | under.g << 8 | under.b));
}

// Block symbols take the cells' colours from the full-colour picture: a
// cell of one colour off the 4-bit levels shows exactly it, a cell split
// into an upper and a lower colour shows the upper half block in both.
TEST_F(FullColourTest, SymbolsShowTheCellsInTheirFullColours) {
  m::use_picture_layer(m::symbol_picture);
  leave(screen_of([](int x, int y) {
    const int column = x / 8, row = y / 16;
    if (column == 10 && row == 5) return rgb{13, 200, 77};
    if (column == 11 && row == 5) return y % 16 < 8 ? rgb{201, 14, 78} : rgb{1, 2, 3};
    return rgb{90, 90, 90};
  }));
  draw();
  EXPECT_EQ(term.cells[5][10].background, m::colour_rgb | 0x0DC84Du);
  EXPECT_EQ(term.cells[5][11].glyph, "\u2580");
  EXPECT_EQ(term.cells[5][11].foreground, m::colour_rgb | 0xC90E4Eu);
  EXPECT_EQ(term.cells[5][11].background, m::colour_rgb | 0x010203u);
  EXPECT_EQ(term.cells[20][70].background, m::colour_rgb | 0x5A5A5Au);
}

using FullColourLoaderTest = LoaderTest;

// The loader's stages with --full: the planes are those of the 16 colours
// as without it, and the layer beside them holds the fitted screen byte for
// byte (border included). The same picture loaded again without --full
// leaves the same planes and takes the layer away.
TEST_F(FullColourLoaderTest, TheLoaderLeavesTheFittedScreenBesideTheSamePlanes) {
  using namespace tov::loader;
  write_png(dir + "/pic.png", 320, 200, [](int x, int y) {
    return rgb{static_cast<uint8_t>(3 + x * 250 / 319), static_cast<uint8_t>(7 + y), static_cast<uint8_t>(200 - y / 2)};
  });
  ASSERT_EQ(show(dir + "/pic.png"), load_ok) << reason;
  const std::vector<uint8_t> planes_alone(&m::display().planes[0][0][0],
                                          &m::display().planes[0][0][0] + sizeof m::display().planes[0]);
  hand_full_colour(fitted, true);
  const uint8_t* layer = m::shown_full_colour();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(std::memcmp(layer, fitted.rgb.data(), fitted.rgb.size()), 0);
  EXPECT_EQ(layer[(200 * screen_w + 160) * 3], 3);  // the picture at 160, 100..
  EXPECT_EQ(layer[(99 * screen_w + 160) * 3 + 1], 0);  // ..and the border above it black
  EXPECT_EQ(std::memcmp(planes_alone.data(), m::display().planes[0], planes_alone.size()), 0);

  ASSERT_EQ(show(dir + "/pic.png"), load_ok) << reason;
  hand_full_colour(fitted, false);
  EXPECT_EQ(std::memcmp(planes_alone.data(), m::display().planes[0], planes_alone.size()), 0);
  EXPECT_EQ(m::shown_full_colour(), nullptr);
  EXPECT_EQ(m::current_picture().rgb, nullptr);
}

// tovload --full started on its own on a terminal that has sixel (and says
// so) shows the picture in its own colours, more than 16 of them, and
// exits 0 after a key.
TEST(FullColourTovloadTest, OnItsOwnOnASixelTerminalTovloadFullShowsTheFullColours) {
  char dir_template[] = "/tmp/tov-full-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  write_png(dir + "/tiles.png", screen_w, screen_h, tiles);
  pty_terminal term;
  term.set_answers({{"\x1b[16t", "\x1b[6;16;8t"}, {"\x1b[14t", "\x1b[4;400;640t"}, {"\x1b[c", "\x1b[?62;4c"}}, 0);
  ASSERT_TRUE(term.start({TOV_BUILD_DIR "/tovload", "--full", "tiles.png"}, dir,
                         {"TMUX=", "TERM=xterm", "TOV_PICTURES=sixel"}));
  ASSERT_TRUE(term.read_until("\x1b\\\x1b[?80l", 20)) << term.output().substr(0, 300);
  const std::string& out = term.output();
  const size_t start = out.find("\x1bP0;0;0q");
  ASSERT_NE(start, std::string::npos);
  const sixel_image image = decode_sixel(out.substr(start + 2, out.find("\x1b\\", start) - start - 2));
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.registers.size(), 216u);
  int wrong = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const rgb want = tiles(x, y);
      wrong += register_colour(image, image.at(x, y)) != (static_cast<uint32_t>(want.r) << 16 | want.g << 8 | want.b);
    }
  EXPECT_EQ(image.width, screen_w);
  EXPECT_EQ(wrong, 0);
  term.send("x");
  EXPECT_EQ(term.wait_exit(20), 0);
  std::remove((dir + "/tiles.png").c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace tov::testing
