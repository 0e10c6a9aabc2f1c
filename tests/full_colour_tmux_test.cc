// tov with a viewer table that runs tovload --full, inside tmux, where
// pictures are drawn with block symbols in true colour: the picture the
// viewer left shows at the key wait in its own colours (not the 16 of
// 4096 in the planes); hidden under the destination prompt and shown again
// by R, it is still in them (hiding writes the palette, not the planes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pane_cells.h"
#include "tests/support/picture_files.h"
#include "tests/support/tov_in_tmux.h"

namespace tov::testing {
namespace {

// The two colours of the picture, off the 4-bit levels, and their cells'
// backgrounds in true colour.
constexpr rgb left = {13, 200, 77}, right = {201, 14, 78};
constexpr int left_cell = 0x1000000 | 0x0DC84D, right_cell = 0x1000000 | 0xC90E4E;

// Whether the key wait shows over the picture in its full colours: a cell
// of the left half in its colour, and the cell the halves meet in (x 320
// to 327, split at 324) its right half block in the right colour over the
// left (the capture leaves out the right half's blank cells).
bool full_colours_at_key_wait(const std::string& captured) {
  if (!has(captured, key_wait)) return false;
  const std::vector<std::vector<pane_cell>> cells = pane_cells(captured);
  if (cells.size() <= 12) return false;
  const pane_cell& meeting = cells[12][40];
  return cells[12][10].bg == left_cell && meeting.text == "\u2590" && meeting.fg == right_cell &&
         meeting.bg == left_cell;
}

class FullColourTmuxTest : public TovInTmux {
 protected:
  FullColourTmuxTest() : TovInTmux("full") {}
};

TEST_F(FullColourTmuxTest, TheViewersFullColoursShowAndComeBackAfterR) {
  write_png(dir + "/pics/HALVES.PNG", 640, 400, [](int x, int) { return x < 324 ? left : right; });
  write(dir + "/data/gload.dat", std::string("PNG;") + TOV_BUILD_DIR + "/tovload;--full\r\n");
  write_destinations("a");
  ASSERT_TRUE(term.start(dir + "/pics", 80, 25, "TOV_PICTURES=symbols")) << term.screen();
  term.type_line(std::string(TOV_BUILD_DIR) + "/tov " + dir + "/data/; echo tov-exit=$?");
  ASSERT_TRUE(term.wait_for("モードの設定")) << term.screen();
  term.send_keys("6");  // leave the start-up settings screen
  ASSERT_TRUE(term.wait_until(full_colours_at_key_wait, true)) << term.screen(true);
  term.send_keys("z");
  ASSERT_TRUE(term.wait_for("out/a/ ]")) << term.screen();
  term.send_text("r");
  term.send_keys("Enter");
  ASSERT_TRUE(term.wait_until(full_colours_at_key_wait, true)) << term.screen(true);
  term.send_keys("z");
  ASSERT_TRUE(term.wait_for("out/a/ ]")) << term.screen();
  term.send_text("q");
  term.send_keys("Enter");
  EXPECT_TRUE(term.wait_for("tov-exit=0")) << term.screen();
}

}  // namespace
}  // namespace tov::testing
