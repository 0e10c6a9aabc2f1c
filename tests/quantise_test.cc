// Colour choice as the screen shows it: 16 colours for a ramp, 8 on an 8-colour machine.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "machine/pc98/graphics_hardware.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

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

}  // namespace
}  // namespace tov::testing
