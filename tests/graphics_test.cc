// The graphics layer: the video mode set, the screen clears, hiding and
// showing the picture, and the graphics hardware they run against (pages,
// the fourth plane, the graphic charger, the palettes).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/interrupts_and_ports.h"
#include "tests/support/test_machine.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/graphics_hardware.h"
#include "platform/graphics.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

using machine::display;

// The 16-colour palette as the mode set loads it (green, red, blue nibbles).
constexpr std::array<uint16_t, 16> palette_16 = {0x000, 0x00F, 0xF00, 0xF0F, 0x0F0, 0x0FF, 0xFF0, 0xFFF,
                                                 0x777, 0x00C, 0xC00, 0xC0C, 0x0C0, 0x0CC, 0xCC0, 0xCCC};

// A mode number the graphics layer does not know: setting it only records it
// as the current mode, so that the next mode set runs in full.
constexpr int16_t unknown_mode = 0x7F;

using plane_bytes_t = std::vector<uint8_t>;

class GraphicsTest : public MachineTest {
 protected:
  // Fills every plane of a page with a pattern without a zero byte, as a
  // viewer leaves its picture.
  static void paint(int page, uint8_t seed) {
    for (int p = 0; p < machine::plane_count; ++p)
      for (int i = 0; i < machine::plane_bytes; ++i)
        display().planes[page][p][i] = static_cast<uint8_t>(((i * 7 + p * 31 + seed) % 255) + 1);
  }

  // The planes of a page as they stand.
  static plane_bytes_t planes(int page) {
    const uint8_t* first = &display().planes[page][0][0];
    return plane_bytes_t(first, first + machine::plane_count * machine::plane_bytes);
  }

  static bool planes_blank(int page) {
    for (uint8_t b : planes(page))
      if (b) return false;
    return true;
  }

  // Fills every text cell with 'x' in red and puts the cursor at 5, 10.
  static void fill_text() {
    for (int i = 0; i < machine::text_cells; ++i) {
      display().text_chars[i] = 'x';
      display().text_attrs[i] = 0x41;
    }
    display().cursor_column = 5;
    display().cursor_row = 10;
  }

  // Whether every text cell is blank (code 0) with attribute E1h.
  static bool text_blank() {
    for (int i = 0; i < machine::text_cells; ++i)
      if (display().text_chars[i] != 0 || display().text_attrs[i] != 0xE1) return false;
    return true;
  }

  // Sets the system's mode 55h afresh, whatever was set before.
  static void fresh_mode_55() {
    graph_set_mode(unknown_mode);
    ASSERT_EQ(graph_set_mode(0x55), -1);
  }

  // Writes the analog palette entry as a viewer would.
  static void set_analog(int entry, uint16_t grb) {
    machine::outp(0xA8, static_cast<uint8_t>(entry));
    machine::outp(0xAE, grb & 0x0F);
    machine::outp(0xAC, grb >> 4 & 0x0F);
    machine::outp(0xAA, grb >> 8 & 0x0F);
  }
};

TEST_F(GraphicsTest, ClearScreenAreas) {
  struct Case {
    int16_t area;
    bool text_cleared;
    bool planes_cleared;
    std::string printed;
  };
  const Case cases[] = {
      {0, true, false, ""},
      {1, false, true, ""},
      {2, true, true, ""},
      {3, false, false, "cls error \n"},
      {-1, false, false, "cls error \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("area " + std::to_string(c.area));
    fresh_mode_55();
    fill_text();
    paint(0, 3);
    paint(1, 9);
    plane_bytes_t page_0 = planes(0), page_1 = planes(1);

    EXPECT_EQ(run([&] { clear_screen(c.area); }), c.printed);

    if (c.text_cleared) {
      EXPECT_TRUE(text_blank());
      EXPECT_EQ(cursor_row(), 0);
      EXPECT_EQ(cursor_column(), 0);
    } else {
      // Nothing is blanked; an error line is printed where the cursor stood.
      for (int r = 0; r < machine::text_lines; ++r)
        if (r != 10) {
          EXPECT_EQ(row(r), std::string(80, 'x')) << "row " << r;
        }
      if (!c.printed.empty()) {
        EXPECT_EQ(row(10).substr(0, 15), "xxxxxcls error ");
      }
    }
    if (c.planes_cleared) {
      EXPECT_TRUE(planes_blank(0));
    } else {
      EXPECT_EQ(planes(0), page_0);
    }
    EXPECT_EQ(planes(1), page_1);  // the clears reach the access page only
  }
}

TEST_F(GraphicsTest, TextClearKeepsTheConsoleColour) {
  fresh_mode_55();
  run([] { std::printf("\x1b[31mA"); });
  uint8_t red = attr(0, 0);
  ASSERT_NE(red, 0xE1);
  clear_screen(0);
  run([] { std::printf("B"); });
  EXPECT_EQ(cell(0, 0), 'B');
  EXPECT_EQ(attr(0, 0), red);
}

TEST_F(GraphicsTest, SecondModeSetChangesNothing) {
  graph_set_mode(0x55);
  fill_text();
  paint(0, 5);
  plane_bytes_t before = planes(0);
  display().analog_palette[3] = 0x123;

  EXPECT_EQ(graph_set_mode(0x55), -1);

  EXPECT_EQ(planes(0), before);
  EXPECT_EQ(row(0), std::string(80, 'x'));
  EXPECT_EQ(cursor_row(), 10);
  EXPECT_EQ(cursor_column(), 5);
  EXPECT_EQ(display().analog_palette[3], 0x123);
}

TEST_F(GraphicsTest, ModeSets) {
  enum palette { unchanged, digital, analog_8, analog_16, none };
  struct Case {
    int16_t mode;
    int16_t result;
    bool text_on;
    bool graphics_on;
    palette loaded;
    bool planes_cleared;
  };
  const Case cases[] = {
      {0x03, -1, true, false, unchanged, false},
      {-1, -1, true, false, unchanged, false},
      {0x51, -1, true, true, digital, true},
      {0x54, -1, true, true, analog_8, true},
      {0x55, -1, true, true, analog_16, true},
      {0x61, -1, false, true, digital, true},
      {0x64, -1, false, true, analog_8, true},
      {0x65, -1, false, true, analog_16, true},
      {0x56, 0, false, false, none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    graph_set_mode(unknown_mode);
    fill_text();
    paint(0, 1);
    plane_bytes_t before = planes(0);
    display().text_display_on = 0;
    display().graphics_display_on = 0;
    set_analog(8, 0x123);

    EXPECT_EQ(graph_set_mode(c.mode), c.result);

    EXPECT_EQ(display().text_display_on, c.text_on ? 1 : 0);
    EXPECT_EQ(display().graphics_display_on, c.graphics_on ? 1 : 0);
    if (c.result == -1) {
      EXPECT_TRUE(text_blank());
    } else {
      EXPECT_EQ(row(0), std::string(80, 'x'));
    }
    if (c.planes_cleared) {
      EXPECT_TRUE(planes_blank(0));
    } else {
      EXPECT_EQ(planes(0), before);
    }
    for (int n = 0; n < 16; ++n) {
      SCOPED_TRACE("colour " + std::to_string(n));
      switch (c.loaded) {
        case digital:
          EXPECT_EQ(display().colour_mode, 0);
          EXPECT_EQ(machine::colour_levels(n), palette_16[n % 8]);
          break;
        case analog_8:
          EXPECT_EQ(display().colour_mode, 1);
          EXPECT_EQ(machine::colour_levels(n), palette_16[n % 8]);
          break;
        case analog_16:
          EXPECT_EQ(display().colour_mode, 1);
          EXPECT_EQ(machine::colour_levels(n), palette_16[n]);
          break;
        case unchanged:
        case none:
          if (n == 8) {
            EXPECT_EQ(display().analog_palette[8], 0x123);
          }
          break;
      }
    }
  }
}

TEST_F(GraphicsTest, ModeSetShowsPageZeroAndKeepsPageOne) {
  graph_set_mode(unknown_mode);
  machine::outp(0xA4, 1);
  machine::outp(0xA6, 1);
  paint(1, 7);
  plane_bytes_t page_1 = planes(1);
  paint(0, 2);

  ASSERT_EQ(graph_set_mode(0x55), -1);

  EXPECT_EQ(display().shown_page, 0);
  EXPECT_EQ(display().access_page, 0);
  EXPECT_TRUE(planes_blank(0));
  EXPECT_EQ(planes(1), page_1);  // the page test left it as found
  EXPECT_EQ(display().display_area, 0xC0);
}

TEST_F(GraphicsTest, EightColourMachineStopsAtSetup) {
  // A run of its own, so that no mode is set yet; what the child prints is
  // passed on standard error, where the death test can see it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  rebuild({.sixteen_colours = false});
  static std::string temp_dir;
  temp_dir = dir;
  EXPECT_EXIT(
      {
        std::atexit([] {
          std::fflush(stdout);
          std::string printed = machine::capture_end();
          std::fputs(printed.c_str(), stderr);
          std::error_code ec;
          std::filesystem::current_path("/", ec);
          std::filesystem::remove_all(temp_dir, ec);
        });
        machine::capture_begin();
        setup_video();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "^Video mode error !! \n$");
}

TEST_F(GraphicsTest, FirstModeSetOfARunInTextModeKeepsThePicture) {
  // A run of its own, so that the charger test runs here, in mode 3, where
  // nothing is filled: the test words it writes must be put back. The child
  // exits 0 when both pages are as the viewer left them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static std::string temp_dir;
  temp_dir = dir;
  EXPECT_EXIT(
      {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(temp_dir, ec);
        paint(0, 6);
        paint(1, 8);
        plane_bytes_t page_0 = planes(0);
        plane_bytes_t page_1 = planes(1);
        int16_t result = graph_set_mode(-1);
        std::exit(result == -1 && planes(0) == page_0 && planes(1) == page_1 &&
                          display().interrupts_disabled == 0
                      ? 0
                      : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(GraphicsTest, SixteenColourMachineSetsUp) {
  graph_set_mode(unknown_mode);
  EXPECT_EQ(run([] { setup_video(); }), "");
  EXPECT_EQ(display().graphics_display_on, 1);
}

TEST_F(GraphicsTest, EightColourMachineTakesTheEightColourModes) {
  rebuild({.sixteen_colours = false});
  graph_set_mode(unknown_mode);
  EXPECT_EQ(graph_set_mode(0x55), 0);
  EXPECT_EQ(graph_set_mode(0x54), -1);
  EXPECT_EQ(graph_set_mode(0x51), -1);
}

TEST_F(GraphicsTest, HideAndShowGraphics) {
  fresh_mode_55();
  // A viewer's picture and palette.
  paint(0, 4);
  plane_bytes_t picture = planes(0);
  set_analog(0, 0x8A5);
  set_analog(5, 0x123);
  show_graphics();
  ASSERT_EQ(display().graphics_display_on, 1);

  hide_graphics();
  EXPECT_EQ(display().graphics_display_on, 0);
  EXPECT_EQ(display().analog_palette[0], 0x000);
  EXPECT_EQ(display().analog_palette[5], 0x123);
  for (int n = 1; n < 16; ++n)
    if (n != 5) {
      EXPECT_EQ(display().analog_palette[n], palette_16[n]) << "entry " << n;
    }
  EXPECT_EQ(planes(0), picture);

  show_graphics();
  EXPECT_EQ(display().graphics_display_on, 1);
  EXPECT_EQ(machine::colour_levels(0), 0x000);
  EXPECT_EQ(planes(0), picture);
}

TEST_F(GraphicsTest, HideGraphicsInEightColourModeBlackensEveryColour) {
  fresh_mode_55();
  machine::outp(0x6A, 0);
  machine::outp(0xA8, 0x57);
  machine::outp(0xAA, 0x13);
  machine::outp(0xAC, 0x46);
  machine::outp(0xAE, 0x02);
  hide_graphics();
  for (int n = 0; n < 8; ++n) EXPECT_EQ(machine::colour_levels(n), 0) << "colour " << n;
  // The analog palette is another register set and keeps its colours.
  machine::outp(0x6A, 1);
  EXPECT_EQ(machine::colour_levels(7), 0xFFF);
}

TEST_F(GraphicsTest, DigitalPalettePorts) {
  struct Case {
    uint16_t port;
    int high_entry;  // the entry in the port's high nibble
    int low_entry;
  };
  const Case cases[] = {{0xA8, 3, 7}, {0xAA, 1, 5}, {0xAC, 2, 6}, {0xAE, 0, 4}};
  machine::outp(0x6A, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE("port " + std::to_string(c.port));
    for (const Case& other : cases) machine::outp(other.port, 0);
    machine::outp(c.port, 0x51);  // green + blue high, blue low
    for (int n = 0; n < 8; ++n) {
      uint16_t expected = n == c.high_entry ? 0xF0F : n == c.low_entry ? 0x00F : 0x000;
      EXPECT_EQ(machine::colour_levels(n), expected) << "colour " << n;
    }
  }
}

TEST_F(GraphicsTest, AnalogPaletteTakesEntryThenBlueRedGreen) {
  machine::outp(0x6A, 1);
  machine::outp(0xA8, 9);
  machine::outp(0xAE, 0x3);
  machine::outp(0xAC, 0x5);
  machine::outp(0xAA, 0xA);
  EXPECT_EQ(display().analog_palette[9], 0xA53);
  EXPECT_EQ(machine::colour_levels(9), 0xA53);
}

TEST_F(GraphicsTest, GraphicChargerWritesTilesThroughEveryPlane) {
  for (int p = 0; p < 4; ++p) {
    display().planes[0][p][100] = 0xAA;
    display().planes[0][p][101] = 0xAA;
  }
  machine::outp(0x7C, 0xC0);
  machine::outp(0x7E, 0x11);  // turn counter reset by the mode write below
  machine::outp(0x7C, 0xC0);
  for (uint8_t tile : {0xFF, 0x00, 0xF0, 0x0F}) machine::outp(0x7E, tile);
  machine::poke_word(0xB000, 100, 0x3CC3);  // any plane address: all planes
  machine::outp(0x7C, 0x00);

  struct Expect {
    uint16_t segment;
    uint16_t word;  // (old & ~value) | (tile & value), little-endian
  };
  const Expect planes[] = {
      {0xA800, 0xBEEB},  // tile FF: AA | value
      {0xB000, 0x8228},  // tile 00: AA & ~value
      {0xB800, 0xB2E8},  // tile F0
      {0xE000, 0x8E2B},  // tile 0F
  };
  for (const Expect& e : planes) {
    SCOPED_TRACE("segment " + std::to_string(e.segment));
    EXPECT_EQ(machine::peek_word(e.segment, 100), e.word);
  }
  // Off again: a write reaches only the plane addressed.
  machine::poke_byte(0xB000, 100, 0x5A);
  EXPECT_EQ(machine::peek_byte(0xB000, 100), 0x5A);
  EXPECT_EQ(machine::peek_byte(0xA800, 100), 0xEB);
}

TEST_F(GraphicsTest, FourthPlaneOnlyOnSixteenColourMachines) {
  machine::poke_word(0xE000, 0, 0x1234);
  EXPECT_EQ(machine::peek_word(0xE000, 0), 0x1234);

  rebuild({.sixteen_colours = false});
  machine::poke_word(0xE000, 0, 0x1234);
  EXPECT_NE(machine::peek_word(0xE000, 0), 0x1234);
  // The charger writes the three planes there are.
  machine::outp(0x7C, 0xC0);
  for (int i = 0; i < 4; ++i) machine::outp(0x7E, 0xFF);
  machine::poke_byte(0xA800, 0, 0xFF);
  machine::outp(0x7C, 0x00);
  EXPECT_EQ(machine::peek_byte(0xB800, 0), 0xFF);
  EXPECT_NE(machine::peek_word(0xE000, 0), 0x1234);
}

TEST_F(GraphicsTest, AccessAndShownPages) {
  machine::outp(0xA6, 1);
  machine::poke_byte(0xA800, 0, 0x80);
  machine::outp(0xA6, 0);
  EXPECT_EQ(machine::peek_byte(0xA800, 0), 0x00);
  EXPECT_EQ(machine::pixel_colour(0, 0), 0);
  machine::outp(0xA4, 1);
  EXPECT_EQ(machine::pixel_colour(0, 0), 1);
  machine::outp(0xA6, 1);
  EXPECT_EQ(machine::peek_byte(0xA800, 0), 0x80);
}

TEST_F(GraphicsTest, SeenChangesRaiseTheGraphicsGeneration) {
  struct Case {
    const char* what;
    bool shown_first;  // graphics display on before the change
    void (*change)();
  };
  const Case cases[] = {
      {"plane of the shown page", false, [] { machine::poke_byte(0xB800, 5, 0x42); }},
      {"palette", false, [] {
         machine::outp(0xA8, 2);
         machine::outp(0xAA, 9);
       }},
      {"graphics on", false, [] { show_graphics(); }},
      {"graphics off", true, [] { hide_graphics(); }},
      {"shown page", false, [] { machine::outp(0xA4, 1); }},
      {"colour mode", false, [] { machine::outp(0x6A, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rebuild({});
    machine::outp(0x6A, 1);
    if (c.shown_first) show_graphics();
    uint32_t before = display().graphics_generation;
    c.change();
    EXPECT_NE(display().graphics_generation, before);
  }
}

}  // namespace
}  // namespace tov::testing
