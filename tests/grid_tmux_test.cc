// The selection grid of the built tov in a real terminal: tmux (80 x 25, a
// private server) runs it from a shell over eight files, with removal and
// select mode turned on at the start-up settings screen. The cursor is moved
// with the arrow keys, the keypad keys by their tmux names and as the SS3
// sequences of the application keypad, and refused moves and the main
// keyboard's digits are shown to do nothing. Two files are opened with
// RETURN and keypad 5: one is moved, one kept with N; after each the page
// shows the handled file in its new colour and the cursor one cell on.
// Every step is checked on the captured pane, colours included; at the end
// the farewell line, the exit code, the terminal cooked again and the files
// on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pane_cells.h"
#include "tests/support/tov_in_tmux.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;

const std::string grid_title =
    "[ CPDIR.P0 ]                     TOV.EXE             Ver 3.00                  .";

// The catalogue in its order: two rows of the grid, the second one short.
const std::vector<std::string> names = {"A.PIC", "B.PIC", "C.PIC", "D.PIC",
                                        "E.PIC", "F.PIC", "G.PIC", "H.PIC"};

// The colour letter of a basic colour: w white, g green, r red, ? other.
char colour_letter(int colour) {
  return colour == 7 ? 'w' : colour == 2 ? 'g' : colour == 1 ? 'r' : '?';
}

// How the grid shows the catalogue on a pane captured with colours: one
// letter per file, w, g or r for a name in white, green or red on the plain
// (black) background, W, G or R for the cursor cell filled with that colour,
// and ? where the name is not at its place or not drawn in one colour.
std::string grid_colours(const std::string& captured,
                         const std::vector<std::string>& catalogue = names) {
  std::vector<std::vector<pane_cell>> cells = pane_cells(captured);
  std::string out;
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const int row = static_cast<int>(i) / 6 + 2;
    const int column = 13 * (static_cast<int>(i) % 6) + 2;
    const std::string& name = catalogue[i];
    if (static_cast<size_t>(row) >= cells.size() ||
        cells_text(cells, row, column, static_cast<int>(name.size())) != name) {
      out += '?';
      continue;
    }
    // The colours as seen: a reversed cell shows its foreground as its fill.
    auto seen = [&](int c) {
      const pane_cell& cell = cells[static_cast<size_t>(row)][static_cast<size_t>(c)];
      return cell.reverse ? std::make_pair(cell.bg == default_colour ? 0 : cell.bg, cell.fg)
                          : std::make_pair(cell.fg, cell.bg);
    };
    auto plain = [](int background) { return background == 0 || background == default_colour; };
    const std::pair<int, int> first = seen(column);
    bool uniform = true;
    for (int c = column; c < column + static_cast<int>(name.size()); ++c)
      uniform = uniform && seen(c) == first;
    // The slot's blank after the name is not filled.
    uniform = uniform && plain(seen(column + static_cast<int>(name.size())).second);
    char letter = plain(first.second)
                      ? colour_letter(first.first)
                      : static_cast<char>(std::toupper(colour_letter(first.second)));
    out += uniform ? letter : '?';
  }
  return out;
}

class GridTmuxTest : public TovInTmux {
 protected:
  GridTmuxTest() : TovInTmux("grid") {}

  void SetUp() override {
    TovInTmux::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    write_recording_viewer();
    write_destinations("ab");
    for (const std::string& name : names) write(dir + "/pics/" + name, picture(name));
  }

  // Distinct contents for each file.
  static std::string picture(const std::string& name) {
    return std::string(1200 + 600 * (name[0] - 'A'), name[0]) + "\r\n\x1a" + name;
  }

  // Waits until the grid shows the files in the colours given (see
  // grid_colours), then checks the rest of the page: the title bar, the
  // names in their rows and nothing else.
  void expect_grid(const std::string& colours) {
    std::string captured;
    bool ok = term.wait_until(
        [&](const std::string& s) {
          captured = s;
          return grid_colours(s) == colours;
        },
        true, tov_wait_seconds);
    shown = term.screen();
    ASSERT_TRUE(ok) << "grid " << grid_colours(captured) << ", expected " << colours << "\n"
                    << shown;
    std::vector<std::string> rows = rows_of(shown);
    ASSERT_GE(rows.size(), 4u) << shown;
    EXPECT_EQ(rows[0], grid_title);
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "  A.PIC        B.PIC        C.PIC        D.PIC        E.PIC        F.PIC");
    EXPECT_EQ(rows[3], "  G.PIC        H.PIC");
    for (size_t r = 4; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << "row " << r;
    EXPECT_TRUE(wait_cursor("hidden")) << cursor_seen;
  }

  // Waits for the key wait after a view: that line alone at the top.
  void expect_key_wait() {
    ASSERT_TRUE(wait(key_wait_alone)) << shown;
    EXPECT_TRUE(wait_cursor("hidden")) << cursor_seen;
  }

  // Waits for the destination prompt of a file and checks the list.
  void expect_destination_list(const std::string& name) {
    const std::string line =
        "   [" + std::string(13 - name.size(), ' ') + name + " ] " + dest_prompt + " [   ]";
    ASSERT_TRUE(wait([&](const std::string& s) { return has(s, line); })) << shown;
    std::vector<std::string> rows = rows_of(shown);
    ASSERT_GE(rows.size(), 6u) << shown;
    EXPECT_EQ(rows[0], grid_title);
    EXPECT_EQ(rows[1], "   番号 ：             ［　転送先のディレクトリー ］                           .");
    EXPECT_EQ(rows[2], "  [  0 ] : [ " + dir + "/out/a/ ]");
    EXPECT_EQ(rows[3], "  [  1 ] : [ " + dir + "/out/b/ ]");
    EXPECT_EQ(rows[4], "");
    EXPECT_EQ(rows[5], line);
    EXPECT_TRUE(wait_cursor("shown 66 5")) << cursor_seen;  // in the empty field
  }

};

TEST_F(GridTmuxTest, MovesOpensAndColoursTheFilesAndLeavesThemOnDisk) {
  ASSERT_NO_FATAL_FAILURE(start_recorded_run());

  // The start-up settings screen: removal on, select mode on, leave.
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "［消さない］") && has(s, "［連続］"); }))
      << shown;
  term.send_keys("2");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "削除処理  ［消す］"); })) << shown;
  term.send_keys("4");
  ASSERT_TRUE(wait([](const std::string& s) {
    return has(s, "削除処理  ［消す］") && has(s, "ファイル選択モード                    ［選択］");
  })) << shown;
  term.send_keys("6");

  // The first page: every file not yet shown, the cursor on the first.
  expect_grid("Wwwwwwww");
  EXPECT_EQ(read("data/TOV_CNF.dat"), "0101");  // saved at the start

  // Cursor moves. Each refused move or ignored key is followed by one that
  // moves: the screen after that one shows the first did nothing.
  term.send_keys("Right");
  expect_grid("wWwwwwww");
  term.send_keys("6");  // the main keyboard's 6 is not keypad 6
  term.send_keys("Down");
  expect_grid("wwwwwwwW");
  term.send_keys("Down");  // no file below
  term.send_keys("KP4");   // keypad 4, as tmux sends it in application keypad mode
  expect_grid("wwwwwwWw");
  term.send_text("\x1bOx");  // keypad 8
  expect_grid("Wwwwwwww");
  term.send_text("\x1bOr");  // keypad 2
  expect_grid("wwwwwwWw");
  term.send_keys("Up");
  expect_grid("Wwwwwwww");
  term.send_keys("Left");    // the first cell: nothing to the left
  term.send_text("\x1bOv");  // keypad 6
  expect_grid("wWwwwwww");
  term.send_keys("KP6");
  expect_grid("wwWwwwww");
  term.send_keys("Left");
  expect_grid("wWwwwwww");
  EXPECT_FALSE(exists("views.txt"));  // nothing opened by moving

  // RETURN opens B: the viewer, the key wait, the prompt; 1 moves it.
  term.send_keys("Enter");
  expect_key_wait();
  EXPECT_EQ(read("views.txt"), "B.PIC\n");
  term.send_keys("z");
  expect_destination_list("B.PIC");
  answer("1");
  // B is red (removed), the cursor one on, on C.
  expect_grid("wrWwwwww");
  EXPECT_EQ(read("out/b/B.PIC"), picture("B.PIC"));
  EXPECT_FALSE(exists("pics/B.PIC"));

  // Keypad 5 opens C; N keeps it: green (shown), the cursor on D.
  term.send_text("\x1bOu");
  expect_key_wait();
  EXPECT_EQ(read("views.txt"), "B.PIC\nC.PIC\n");
  term.send_keys("z");
  expect_destination_list("C.PIC");
  answer("n");
  expect_grid("wrgWwwww");
  EXPECT_EQ(read("pics/C.PIC"), picture("C.PIC"));

  // The cursor on a shown file and on a removed one; RETURN on the removed
  // file does nothing (the next key moves the cursor, no viewer ran).
  term.send_keys("Left");
  expect_grid("wrGwwwww");
  term.send_keys("Left");
  expect_grid("wRgwwwww");
  term.send_keys("Enter");
  term.send_keys("Right");
  expect_grid("wrGwwwww");
  EXPECT_EQ(read("views.txt"), "B.PIC\nC.PIC\n");

  // q ends the run.
  term.send_keys("q");
  ASSERT_NO_FATAL_FAILURE(expect_farewell_and_terminal_given_back());

  // The files: B moved to destination 1, every other file where it was.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    if (name == "B.PIC") {
      EXPECT_FALSE(exists("pics/" + name));
    } else {
      EXPECT_EQ(read("pics/" + name), picture(name));
    }
  }
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(dir + "/out"))
    written.push_back(entry.path().string().substr(dir.size() + 1));
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"out/a", "out/b", "out/b/B.PIC"}));
  EXPECT_EQ(read("out/b/B.PIC"), picture("B.PIC"));
  EXPECT_EQ(read("data/TOV_CNF.dat"), "0101");
}

TEST_F(GridTmuxTest, PictureAtTheKeyWaitGoneWhenThePageIsPaintedAgain) {
  // Two files: one for the recording viewer, a picture for the loader.
  for (const std::string& name : names)
    if (name != "A.PIC") fs::remove(dir + "/pics/" + name);
  fs::copy_file(std::string(TOV_SOURCE_DIR) + "/sample/files/SHAPES.GIF", dir + "/pics/SHAPES.GIF");
  write(dir + "/data/gload.dat",
        std::string("GIF;") + TOV_BUILD_DIR + "/tovload\r\nPIC;" + dir + "/view.sh\r\n");
  write(dir + "/data/TOV_CNF.dat", "0001");  // stop, keep, graphic off, select
  const std::vector<std::string> catalogue = {"A.PIC", "SHAPES.GIF"};
  auto wait_grid = [&](const std::string& colours) {
    std::string captured;
    bool ok = term.wait_until(
        [&](const std::string& s) {
          captured = s;
          return grid_colours(s, catalogue) == colours;
        },
        true, tov_wait_seconds);
    shown = term.screen();
    return ok;
  };

  ASSERT_TRUE(term.start(dir + "/pics", 80, 25, "TOV_PICTURES=symbols")) << term.screen();
  term.type_line(std::string(TOV_BUILD_DIR) + "/tov " + dir + "/data/; echo \"exit=$?\"");
  ASSERT_TRUE(wait([](const std::string& s) {
    return has(s, "ファイル選択モード                    ［選択］");
  })) << shown;
  term.send_keys("6");
  ASSERT_TRUE(wait_grid("Ww")) << shown;
  term.send_keys("Right");
  ASSERT_TRUE(wait_grid("wW")) << shown;
  EXPECT_FALSE(has_blocks(shown)) << shown;

  // Keypad 5 by its tmux name: the loader's picture under the key wait.
  term.send_keys("KP5");
  ASSERT_TRUE(wait([](const std::string& s) {
    return first_row(s) == key_wait && has_blocks(s);
  })) << shown;
  // The destination prompt hides it.
  term.send_keys("z");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "SHAPES.GIF ] " + dest_prompt); }))
      << shown;
  EXPECT_FALSE(has_blocks(shown)) << shown;
  answer("0");

  // Copied and kept: green, and the cursor stays on the last file. The page
  // stands alone on the screen, no picture left under it.
  ASSERT_TRUE(wait_grid("wG")) << shown;
  {
    std::vector<std::string> rows = rows_of(shown);
    ASSERT_GE(rows.size(), 3u) << shown;
    EXPECT_EQ(rows[0], grid_title);
    EXPECT_EQ(rows[2], "  A.PIC        SHAPES.GIF");
    for (size_t r = 3; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << "row " << r;
  }
  EXPECT_FALSE(has_blocks(term.screen(true))) << shown;
  EXPECT_EQ(read("out/a/SHAPES.GIF"), read("pics/SHAPES.GIF"));
  EXPECT_FALSE(read("out/a/SHAPES.GIF").empty());
  EXPECT_FALSE(exists("views.txt"));  // A was never opened

  term.send_keys("q");
  ASSERT_TRUE(wait([](const std::string& s) { return has(s, "exit=0"); })) << shown;
  EXPECT_EQ(first_row(shown), farewell);
  EXPECT_EQ(read("data/TOV_CNF.dat"), "0001");
}

}  // namespace
}  // namespace tov::testing
