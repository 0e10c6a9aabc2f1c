// The loader's stages together: a solid picture of each format is one exact palette entry on screen.
#include <gtest/gtest.h>

#include <string>

#include "machine/pc98/display_state.h"
#include "machine/pc98/graphics_hardware.h"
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

}  // namespace
}  // namespace tov::testing
