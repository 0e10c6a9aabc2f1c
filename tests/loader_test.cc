// The loader's stages together: a solid picture of each format is one exact palette entry on screen;
// a picture that fills the screen keeps its colours when TOV hides it and shows it again (R).
#include <gtest/gtest.h>

#include <string>

#include "machine/pc98/display_state.h"
#include "machine/pc98/graphics_hardware.h"
#include "platform/graphics.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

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

// TOV hides the picture under its screens (hide_graphics, which also makes
// palette entry 0 black, as designed) and shows it again on R: a picture
// without a border, whose darkest colour is no black, shows the same
// colours after that, since colour 0 is kept for black.
TEST_F(LoaderTest, APictureThatFillsTheScreenKeepsItsColoursWhenShownAgain) {
  struct colour {
    int r, g, b;
  };
  // Bands of the colours that turned black (the dunes' #775588, the
  // gradient's #2211EE, pure blue), none of them black.
  const colour bands[] = {{7, 5, 8}, {2, 1, 14}, {0, 0, 15}, {14, 10, 6}};
  write_png("bands.png", 640, 400, [&](int x, int) {
    const colour& c = bands[x / 160];
    return rgb{v(c.r), v(c.g), v(c.b)};
  });
  ASSERT_EQ(show("bands.png"), load_ok) << reason;
  uint16_t before[4];
  for (int band = 0; band < 4; ++band) {
    before[band] = seen(band * 160 + 80, 200);
    EXPECT_EQ(before[band], word_of(bands[band].r, bands[band].g, bands[band].b)) << band;
  }
  run([] { hide_graphics(); });
  run([] { show_graphics(); });
  for (int band = 0; band < 4; ++band) EXPECT_EQ(seen(band * 160 + 80, 200), before[band]) << band;
  int changed = 0;
  for (int y = 0; y < 400; y += 3)
    for (int x = 0; x < 640; ++x) changed += seen(x, y) != before[x / 160];
  EXPECT_EQ(changed, 0);
}

}  // namespace
}  // namespace tov::testing
