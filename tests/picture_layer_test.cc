// The graphics layer on the terminal: what the presenter sends for each
// picture method when a picture lies in graphics memory, is hidden, shown
// again or replaced, with text over it; and which method a terminal gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/cpu.h"
#include "machine/pc98/display_state.h"
#include "machine/present/method_detection.h"
#include "machine/present/picture_methods.h"
#include "machine/present/presenter.h"
#include "platform/graphics.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

namespace m = tov::machine;

constexpr uint32_t rgb = m::colour_rgb;
constexpr uint32_t blue = rgb | 0x0000FF;
constexpr uint32_t red = rgb | 0xFF0000;
constexpr uint32_t grey = rgb | 0x777777;

// One cell of a terminal as the frames leave it.
struct screen_cell {
  std::string glyph = " ";
  uint32_t foreground = m::colour_default;
  uint32_t background = m::colour_default;
  bool written = false;  // written by the last frame fed
};

// A small terminal: cursor moves, SGR colours, clears and UTF-8 text of the
// presenter's output; APC and DCS strings (images) are set aside in order.
struct terminal_model {
  screen_cell cells[25][80];
  int row = 0, column = 0;
  uint32_t fg = m::colour_default, bg = m::colour_default;
  std::vector<std::string> images;  // each APC or DCS string, without ESC _ / ESC P
  std::vector<int> cells_after_image;  // cells written after the last image, per frame

  // Feeds one frame.
  void feed(const std::string& bytes) {
    for (auto& line : cells)
      for (auto& c : line) c.written = false;
    images.clear();
    int written_after = 0;
    size_t i = 0;
    while (i < bytes.size()) {
      char c = bytes[i];
      if (c == '\x1b' && i + 1 < bytes.size() && (bytes[i + 1] == '_' || bytes[i + 1] == 'P')) {
        size_t end = bytes.find("\x1b\\", i + 2);
        if (end == std::string::npos) end = bytes.size();
        images.push_back(bytes.substr(i + 2, end - i - 2));
        written_after = 0;
        i = end + 2;
        continue;
      }
      if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        std::string params = bytes.substr(i + 2, j - i - 2);
        csi(params, j < bytes.size() ? bytes[j] : '\0');
        i = j + 1;
        continue;
      }
      size_t n = 1;
      unsigned char u = static_cast<unsigned char>(c);
      if (u >= 0xF0) n = 4;
      else if (u >= 0xE0) n = 3;
      else if (u >= 0xC0) n = 2;
      if (u >= 0x20) {
        if (row < 25 && column < 80) {
          screen_cell& cell = cells[row][column];
          cell.glyph = bytes.substr(i, n);
          cell.foreground = fg;
          cell.background = bg;
          cell.written = true;
          ++written_after;
        }
        ++column;
      }
      i += n;
    }
    cells_after_image.push_back(written_after);
  }

  // One control sequence.
  void csi(const std::string& params, char final) {
    std::vector<int> p;
    int value = -1;
    for (char ch : params + ";") {
      if (ch == ';') {
        p.push_back(value < 0 ? 0 : value);
        value = -1;
      } else if (ch >= '0' && ch <= '9') {
        value = (value < 0 ? 0 : value * 10) + (ch - '0');
      }
    }
    if (final == 'H') {
      row = p.size() > 0 && p[0] > 0 ? p[0] - 1 : 0;
      column = p.size() > 1 && p[1] > 0 ? p[1] - 1 : 0;
    } else if (final == 'J' && params == "2") {
      for (auto& line : cells)
        for (auto& cell : line) cell = screen_cell{};
    } else if (final == 'm') {
      for (size_t k = 0; k < p.size(); ++k) {
        int v = p[k];
        if (v == 0) fg = bg = m::colour_default;
        else if (v >= 30 && v <= 37) fg = static_cast<uint32_t>(v - 30);
        else if (v == 39) fg = m::colour_default;
        else if (v >= 40 && v <= 47) bg = static_cast<uint32_t>(v - 40);
        else if (v == 49) bg = m::colour_default;
        else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
          uint32_t colour = rgb | static_cast<uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
          (v == 38 ? fg : bg) = colour;
          k += 4;
        }
      }
    }
  }
};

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

class PictureLayer : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    m::presenter_reset(80, 25);
    graph_set_mode(0x99);  // no mode: the next mode set runs whole
    setup_video();         // graphics on, the standard palette, everything cleared
  }
  void TearDown() override {
    m::use_picture_layer(m::no_picture);
    MachineTest::TearDown();
  }

  // Prints bytes as the system does.
  void print(const std::string& bytes) {
    run([&] { std::fwrite(bytes.data(), 1, bytes.size(), stdout); });
  }

  // Fills a rectangle of pixels (x0..x1 by y0..y1, x a multiple of 8) with a
  // colour number, through the plane memory.
  static void fill(int x0, int x1, int y0, int y1, int colour) {
    static constexpr uint16_t planes[4] = {0xA800, 0xB000, 0xB800, 0xE000};
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; x += 8)
        for (int p = 0; p < 4; ++p)
          m::poke_byte(planes[p], static_cast<uint16_t>(y * 80 + x / 8),
                       colour & (1 << p) ? 0xFF : 0x00);
  }

  // The known picture: the left half colour 1 (blue), the right half
  // colour 10 (dark red, 12 of 15), as a loader leaves it.
  static void paint_halves() {
    fill(0, 319, 0, 399, 1);
    fill(320, 639, 0, 399, 10);
    set_palette(10, 0x0F0);  // entry 10 full red
  }

  // Sets a palette entry to green, red, blue levels (0xGRB).
  static void set_palette(int entry, uint16_t levels) {
    m::outp(0xA8, static_cast<uint8_t>(entry));
    m::outp(0xAE, static_cast<uint8_t>(levels & 0x0F));
    m::outp(0xAC, static_cast<uint8_t>((levels >> 4) & 0x0F));
    m::outp(0xAA, static_cast<uint8_t>((levels >> 8) & 0x0F));
  }

  std::string frame() { return m::presenter_frame(); }

  // The frame fed to the terminal model.
  std::string draw() {
    std::string bytes = frame();
    term.feed(bytes);
    return bytes;
  }

  terminal_model term;
};

// The APC strings of a frame that start with a kitty command prefix.
int count_of(const std::string& bytes, const std::string& needle) {
  int n = 0;
  for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) ++n;
  return n;
}

// --- kitty ---------------------------------------------------------------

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

// --- sixel ---------------------------------------------------------------

TEST_F(PictureLayer, SixelIsDrawnFirstAndTextOverIt) {
  m::use_picture_layer(m::sixel_picture);
  paint_halves();
  print("\x1b[5;11HT");
  std::string bytes = draw();
  ASSERT_EQ(term.images.size(), 1u) << bytes.substr(0, 200);
  const std::string& sixel = term.images[0];
  // A sixel image of the 80 x 25 cells at 8 x 16 pixels (height in sixel
  // rows of 6), with the two colours of the picture in its palette.
  EXPECT_NE(sixel.find("q\"1;1;640;396"), std::string::npos) << sixel.substr(0, 80);
  EXPECT_NE(sixel.find(";2;0;0;100"), std::string::npos);
  EXPECT_NE(sixel.find(";2;100;0;0"), std::string::npos);
  EXPECT_LT(bytes.find("\x1b[1;1H"), bytes.find("\x1bP"));
  // After it, only the text cell is drawn: blank cells keep the pixels.
  EXPECT_EQ(term.cells_after_image.back(), 1);
  EXPECT_EQ(term.cells[4][10].glyph, "T");

  // More text over the image: no new image.
  print("\x1b[5;12HU");
  std::string more = draw();
  EXPECT_TRUE(term.images.empty()) << more;
  EXPECT_EQ(term.cells[4][11].glyph, "U");

  // Text gone from a cell: the image is drawn again, then the text left.
  print("\x1b[5;12H ");
  std::string gone = draw();
  ASSERT_EQ(term.images.size(), 1u);
  EXPECT_EQ(term.cells_after_image.back(), 1);
  EXPECT_TRUE(term.cells[4][10].written);
}

TEST_F(PictureLayer, SixelHiddenClearsThePixelsAndShownDrawsAgain) {
  m::use_picture_layer(m::sixel_picture);
  paint_halves();
  print("\x1b[1;1Hab");
  draw();
  run([] { hide_graphics(); });
  std::string hidden = draw();
  EXPECT_TRUE(term.images.empty());
  EXPECT_NE(hidden.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(term.cells[0][0].glyph, "a");  // the text drawn again after the clear
  EXPECT_EQ(term.cells[0][1].glyph, "b");
  EXPECT_EQ(frame(), "");
  run([] { show_graphics(); });
  draw();
  EXPECT_EQ(term.images.size(), 1u);
}

// --- symbols -------------------------------------------------------------

TEST_F(PictureLayer, SymbolsFillBlankCellsAndTextStandsOnThePicture) {
  m::use_picture_layer(m::symbol_picture);
  paint_halves();
  print("\x1b[5;11HT\x1b[5;61HR");
  draw();
  EXPECT_TRUE(term.images.empty());
  // Every blank cell shows the picture's cell in true colour: the cell's
  // colour as background, and a space or block element over it.
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      const screen_cell& cell = term.cells[row][column];
      ASSERT_TRUE(cell.written);
      EXPECT_EQ(cell.background, column < 40 ? blue : red);
      if (row == 4 && (column == 10 || column == 60)) continue;
      EXPECT_TRUE(cell.glyph == " " || cell.glyph.rfind("\xe2\x96", 0) == 0) << cell.glyph;
    }
  }
  // A character in its colour on the picture's background.
  EXPECT_EQ(term.cells[4][10].glyph, "T");
  EXPECT_EQ(term.cells[4][10].foreground, 7u);
  EXPECT_EQ(term.cells[4][60].glyph, "R");
  EXPECT_EQ(term.cells[4][60].background, red);

  // A text change redraws that cell alone.
  print("\x1b[5;11HX");
  draw();
  int written = 0;
  for (auto& line : term.cells)
    for (auto& cell : line) written += cell.written;
  EXPECT_EQ(written, 1);
  EXPECT_EQ(term.cells[4][10].glyph, "X");
  EXPECT_EQ(term.cells[4][10].background, blue);

  // A reversed cell is filled with its own colour.
  print("\x1b[7;3H\x1b[32;7m \x1b[0m");
  draw();
  EXPECT_EQ(term.cells[6][2].background, 2u);  // ANSI green
}

TEST_F(PictureLayer, SymbolsGoWhenHiddenAndComeBackWhenShown) {
  m::use_picture_layer(m::symbol_picture);
  paint_halves();
  print("\x1b[1;1Hok");
  draw();
  run([] { hide_graphics(); });
  draw();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      EXPECT_EQ(term.cells[row][column].background, m::colour_default);
    }
  }
  EXPECT_EQ(term.cells[0][0].glyph, "o");
  run([] { show_graphics(); });
  draw();
  EXPECT_EQ(term.cells[10][10].background, blue);
  EXPECT_EQ(term.cells[0][0].background, blue);
}

TEST_F(PictureLayer, SymbolsShowTheTwoColoursOfACellSplitAcrossIt) {
  m::use_picture_layer(m::symbol_picture);
  fill(0, 639, 0, 399, 1);
  fill(0, 639, 8, 15, 8);  // the lower half of the first cell row grey
  draw();
  // An upper or lower half block with blue and grey as its two colours.
  const screen_cell& cell = term.cells[0][5];
  ASSERT_TRUE(cell.glyph == "\xe2\x96\x80" || cell.glyph == "\xe2\x96\x84") << cell.glyph;
  uint32_t top = cell.glyph == "\xe2\x96\x80" ? cell.foreground : cell.background;
  uint32_t bottom = cell.glyph == "\xe2\x96\x80" ? cell.background : cell.foreground;
  EXPECT_EQ(top, blue);
  EXPECT_EQ(bottom, grey);
}

// --- none ----------------------------------------------------------------

TEST_F(PictureLayer, NoneShowsNoPicture) {
  m::use_picture_layer(m::no_picture);
  paint_halves();
  print("\x1b[1;1Hok");
  std::string bytes = draw();
  EXPECT_TRUE(term.images.empty());
  EXPECT_EQ(bytes.find(";2;"), std::string::npos) << bytes;
  EXPECT_EQ(term.cells[3][3].background, m::colour_default);
}

// --- choice --------------------------------------------------------------

TEST(PictureChoice, EnvironmentDecides) {
  struct choice_case {
    std::vector<const char*> environment;
    const char* method;
  };
  const choice_case cases[] = {
      {{"TERM=xterm-kitty"}, "kitty"},
      {{"TERM=mlterm"}, "sixel"},
      {{"TERM=xterm-256color"}, "symbols"},
      {{"TERM=linux"}, "none"},
      {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"}, "symbols"},
      {{"TERM=xterm-kitty", "TMUX="}, "kitty"},
      {{"TERM=xterm-kitty", "TMUX=/tmp/t,1,0", "TOV_PICTURES=kitty"}, "kitty"},
      {{"TERM=xterm-256color", "TOV_PICTURES=sixel"}, "sixel"},
      {{"TERM=xterm-kitty", "TOV_PICTURES=symbols"}, "symbols"},
      {{"TERM=xterm-kitty", "TOV_PICTURES=none"}, "none"},
      {{"TERM=mlterm", "TOV_PICTURES=pictures"}, "sixel"},
  };
  for (const choice_case& c : cases) {
    std::string shown;
    for (const char* e : c.environment) shown += std::string(e) + " ";
    SCOPED_TRACE(shown);
    std::vector<const char*> environment = c.environment;
    environment.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_STREQ(m::choose_picture_method(environment.data()).name, c.method);
    std::string said = ::testing::internal::GetCapturedStderr();
    if (shown.find("pictures") != std::string::npos) {
      EXPECT_EQ(said,
                "tov: TOV_PICTURES=pictures is not one of kitty, sixel, symbols, none; the "
                "terminal decides\n");
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

}  // namespace
}  // namespace tov::testing
