// The kitty picture method: the image sent once, placed under the text, shown again unsent.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/present/picture_methods.h"
#include "machine/present/presenter.h"
#include "platform/graphics.h"
#include "tests/support/picture_layer_fixture.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

// Decodes base64 text (whitespace-free).
std::string base64_decode(const std::string& text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    bits = bits << 6 | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// The APC strings of a frame that start with a kitty command prefix.
int count_of(const std::string& bytes, const std::string& needle) {
  int n = 0;
  for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) ++n;
  return n;
}

TEST_F(PictureLayer, KittyTransmitsOncePlacesUnderTheTextAndShowsAgainWithoutSending) {
  m::use_picture_layer(m::kitty_picture);
  paint_halves();
  print("\x1b[5;11HT");
  std::string first = draw();
  // The image is transmitted and placed at the top left, under the text.
  ASSERT_EQ(term.images.size() >= 2, true) << first;
  const std::string& begin = term.images[0];
  SCOPED_TRACE(begin);
  EXPECT_EQ(begin.rfind("Ga=T,", 0), 0u);
  EXPECT_NE(begin.find(",i=9801,"), std::string::npos);
  EXPECT_NE(begin.find(",p=1,"), std::string::npos);
  EXPECT_NE(begin.find(",z=-1,"), std::string::npos);
  EXPECT_NE(begin.find(",c=80,r=25,"), std::string::npos);
  EXPECT_NE(begin.find(",q=2"), std::string::npos);  // no answers into the keyboard
  EXPECT_LT(first.find("\x1b[1;1H"), first.find("\x1b_Ga=T"));
  // The payload is the picture: blue on the left, full red on the right.
  std::string pixels;  // each chunk is base64 of its own
  for (size_t k = 1; k < term.images.size(); ++k)
    if (term.images[k].rfind("Gm=1;", 0) == 0) pixels += base64_decode(term.images[k].substr(5));
  ASSERT_EQ(pixels.size(), 640u * 400u * 4u);
  auto pixel = [&](int x, int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&pixels[(y * 640 + x) * 4]);
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  };
  EXPECT_EQ(pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(pixel(319, 399), 0x0000FFu);
  EXPECT_EQ(pixel(320, 0), 0xFF0000u);
  EXPECT_EQ(pixel(639, 399), 0xFF0000u);
  // The text stands over it in its own colour; blank cells stay the
  // terminal's background, through which the picture shows.
  EXPECT_EQ(term.cells[4][10].glyph, "T");
  EXPECT_EQ(term.cells[4][10].background, m::colour_default);
  EXPECT_EQ(term.cells[0][0].background, m::colour_default);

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
  EXPECT_EQ(term.images[0], "Ga=p,i=9801,p=1,c=80,r=25,z=-1,C=1,q=2");
  EXPECT_LT(shown.find("\x1b[1;1H"), shown.find("\x1b_Ga=p"));
  EXPECT_EQ(count_of(shown, "m=1"), 0);
  EXPECT_EQ(frame(), "");
}

TEST_F(PictureLayer, KittySendsANewPictureAnew) {
  m::use_picture_layer(m::kitty_picture);
  paint_halves();
  draw();
  fill(0, 639, 0, 199, 8);  // the top half grey: a new picture while shown
  std::string next = draw();
  ASSERT_FALSE(term.images.empty()) << next;
  EXPECT_EQ(term.images[0].rfind("Ga=T,", 0), 0u);
  EXPECT_GT(count_of(next, "\x1b_Gm=1;"), 0);
}

TEST_F(PictureLayer, KittyPictureChangedByTheHiddenPaletteEntryIsSentAgain) {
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
  EXPECT_EQ(term.images[0].rfind("Ga=T,", 0), 0u);  // the picture as it now looks
}

TEST_F(PictureLayer, KittyPlacesAgainAfterTheTerminalWasCleared) {
  m::use_picture_layer(m::kitty_picture);
  paint_halves();
  draw();
  m::presenter_invalidate();
  std::string again = draw();
  ASSERT_EQ(term.images.size(), 1u) << again;
  EXPECT_EQ(term.images[0].rfind("Ga=p,", 0), 0u);
}

TEST_F(PictureLayer, KittySendsNothingForABlackGraphicsLayer) {
  m::use_picture_layer(m::kitty_picture);
  print("\x1b[1;1Hmenu");
  std::string bytes = draw();  // graphics on since the mode set, but all black
  EXPECT_EQ(bytes.find("\x1b_G"), std::string::npos) << bytes;
}

}  // namespace
}  // namespace tov::testing
