// Test fixture: the presenter's frames with a picture in graphics memory, fed
// to a small model of a terminal that keeps each cell and the images sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/present/picture_layer.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {

// One cell of a terminal as the frames leave it.
struct screen_cell {
  std::string glyph = " ";
  uint32_t foreground = machine::colour_default;
  uint32_t background = machine::colour_default;
  bool written = false;  // written by the last frame fed
};

// A small terminal: cursor moves, SGR colours, clears, erased characters and
// UTF-8 text of the presenter's output; APC and DCS strings (images) are set
// aside in order.
struct terminal_model {
  screen_cell cells[25][80];
  int row = 0, column = 0;
  uint32_t fg = machine::colour_default, bg = machine::colour_default;
  std::vector<std::string> images;  // each APC or DCS string, without ESC _ / ESC P
  std::vector<int> cells_after_image;  // cells written after the last image, per frame

  // Feeds one frame.
  void feed(const std::string& bytes);

  // One control sequence.
  void csi(const std::string& params, char final);
};

class PictureLayer : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Prints bytes as the system does.
  void print(const std::string& bytes);

  // Fills a rectangle of pixels (x0..x1 by y0..y1) with a colour number,
  // through the plane memory.
  static void fill(int x0, int x1, int y0, int y1, int colour);

  // The known picture: the left half colour 1 (blue), the right half
  // colour 10 (dark red, 12 of 15), as a loader leaves it.
  static void paint_halves();

  // Sets a palette entry to green, red, blue levels (0xGRB).
  static void set_palette(int entry, uint16_t levels);

  // Every pixel a colour of its own choosing, all 16 used, each palette
  // entry a different colour: what a dithered photograph leaves.
  static void paint_noise();

  // The colour (0xRRGGBB) the pixel at x, y shows through the palette.
  static uint32_t shown_colour(int x, int y);

  std::string frame();

  // The frame fed to the terminal model.
  std::string draw();

  terminal_model term;
};

}  // namespace tov::testing
