// The line that names the file in hand: what the machine makes of a
// catalogue name (the own name behind an alias, control bytes made visible,
// the place, the date and size its header tells, read once per file), that
// nothing of it is printed, that the file dialog names the file it handles,
// and the presenter's frames that carry it: the title pushed, set and
// popped, the row below the screen on a taller terminal only, each drawn
// when it changes, and drawn again after a stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "handling/file_dialog.h"
#include "machine/file_in_hand.h"
#include "machine/present/presenter.h"
#include "machine/terminal/terminal.h"
#include "platform/file_in_hand.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/dos_search_fixture.h"
#include "tests/support/escaped.h"
#include "tests/support/picture_files.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::escaped;

const testing::painter plain = [](int x, int) { return testing::rgb{static_cast<uint8_t>(x * 4), 60, 90}; };

class FileInHandTest : public testing::DosFilesTest {
 protected:
  void TearDown() override {
    machine::clear_file_in_hand();
    DosFilesTest::TearDown();
  }
  // The line for a catalogue name at place of count, and what was printed.
  std::string line_of(const std::string& name, int place = 1, int count = 1) {
    printed = run([&] { show_file_in_hand(name.c_str(), static_cast<int16_t>(place), static_cast<int16_t>(count)); });
    return machine::file_in_hand_line();
  }
  std::string printed;
};

// The own name behind the alias the screens show, its control bytes and
// bytes of no character written as \xNN, the place, and what the header
// tells; a name of Shift-JIS is shown as the text it is.
TEST_F(FileInHandTest, TheLineNamesTheOwnNameThePlaceAndWhatTheHeaderTells) {
  testing::write_jpeg(dir + "/IMG_20240101_123456.jpg", 40, 30, plain, 90, false,
                      testing::camera_exif(6, "2024:01:01 12:34:56"));
  testing::write_png(dir + "/Screenshot 2024-01-01 at 12.00.00.png", 33, 21, plain);
  write_file("A.PIC", "no picture");
  write_file("bad\x1b[31m\nname.jpg", "no picture");
  write_file("\xff\xfe.png", "no picture");
  write_file("写真.JPG", "no picture");
  const std::vector<std::string> names = search("*.*");
  ASSERT_EQ(names.size(), 8u);  // "." and ".." first
  struct named {
    std::string catalogue_name;
    std::string line;
  } cases[] = {
      {"IMG_20~1.JPG", "TOV: IMG_20240101_123456.jpg (3 of 48, 2024-01-01 12:34:56, 30 x 40)"},
      {"SCREEN~1.PNG", "TOV: Screenshot 2024-01-01 at 12.00.00.png (3 of 48, 33 x 21)"},
      {"A.PIC", "TOV: A.PIC (3 of 48)"},
      {"BAD__3~1.JPG", "TOV: bad\\x1b[31m\\x0aname.jpg (3 of 48)"},
      {"__~1.PNG", "TOV: \\xff\\xfe.png (3 of 48)"},
      {cp932("写真.JPG"), "TOV: 写真.JPG (3 of 48)"},
  };
  for (const named& c : cases) {
    SCOPED_TRACE(escaped(c.catalogue_name));
    EXPECT_NE(std::find(names.begin(), names.end(), c.catalogue_name), names.end());
    EXPECT_EQ(escaped(line_of(c.catalogue_name, 3, 48)), escaped(c.line));
    EXPECT_EQ(printed, "");  // nothing reaches the transcript
  }
  machine::clear_file_in_hand();
  EXPECT_EQ(machine::file_in_hand_line(), "");
}

// A header is read the first time its file is in hand: a file changed or
// gone since keeps what it told, and the own name stays known.
TEST_F(FileInHandTest, AHeaderIsReadOncePerFile) {
  testing::write_jpeg(dir + "/IMG_20240101_123456.jpg", 40, 30, plain);
  ASSERT_EQ(search("*.JPG"), std::vector<std::string>{"IMG_20~1.JPG"});
  EXPECT_EQ(line_of("IMG_20~1.JPG", 1, 2), "TOV: IMG_20240101_123456.jpg (1 of 2, 40 x 30)");
  testing::write_jpeg(dir + "/IMG_20240101_123456.jpg", 80, 60, plain);
  EXPECT_EQ(line_of("IMG_20~1.JPG", 2, 2), "TOV: IMG_20240101_123456.jpg (2 of 2, 40 x 30)");
  fs::remove(dir + "/IMG_20240101_123456.jpg");
  EXPECT_EQ(line_of("IMG_20~1.JPG", 2, 2), "TOV: IMG_20240101_123456.jpg (2 of 2, 40 x 30)");
}

// The file dialog names the file it handles, by its place in the catalogue
// and the catalogue's entries, and prints nothing more than it did.
TEST_F(FileInHandTest, TheFileDialogNamesItsFile) {
  testing::write_jpeg(dir + "/IMG_20240101_123456.jpg", 40, 30, plain);
  ASSERT_EQ(search("*.JPG"), std::vector<std::string>{"IMG_20~1.JPG"});
  gload_entry table[viewer_table_records] = {};
  std::snprintf(table[0].D, sizeof table[0].D, "/bin/true");
  std::snprintf(table[0].type, sizeof table[0].type, "JPG");
  file_entry catalogue[3] = {{"A.JPG", 0}, {"B.JPG", 0}, {"IMG_20~1.JPG", 0}};
  dest_line page[dest_page_lines] = {};
  viewer_count = 1;
  file_count = 3;
  dest_count = 0;
  stop_check = 1;
  graphic_mode = 1;  // view only: the dialog returns after the view
  const std::string shown = run([&] { file_dialog(table, catalogue, page, 2, 0); });
  EXPECT_EQ(machine::file_in_hand_line(), "TOV: IMG_20240101_123456.jpg (3 of 3, 40 x 30)");
  EXPECT_EQ(shown.find("\x1b]"), std::string::npos);
  EXPECT_EQ(shown.find("TOV: "), std::string::npos);
  graphic_mode = 0;
}

class OwnLineFrameTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    machine::terminal_note_own_line(false, false);
    machine::presenter_set_own_line("");
    machine::presenter_reset(80, 30);
    machine::presenter_frame();  // the first, whole frame
  }
  void TearDown() override {
    machine::presenter_set_own_line("");
    machine::presenter_final_frame();
    machine::terminal_note_own_line(false, false);
    MachineTest::TearDown();
  }
};

const std::string push = "\x1b[22;0t";
const std::string pop = "\x1b[23;0t";
std::string title(const std::string& line) { return "\x1b]2;" + line + "\x1b\\"; }
std::string row_below(const std::string& text) { return "\x1b[?7l\x1b[26;1H\x1b[0m\x1b[2K" + text + "\x1b[?7h"; }

bool holds(const std::string& frame, const std::string& part) { return frame.find(part) != std::string::npos; }

// The title found at start is pushed once, then each new line sets the
// title and the row below; a frame with nothing new says nothing of them.
TEST_F(OwnLineFrameTest, TheTitleAndTheRowAreDrawnWhenTheyChange) {
  machine::presenter_set_own_line("TOV: A.PIC (1 of 2)");
  std::string frame = machine::presenter_frame();
  EXPECT_TRUE(holds(frame, push + title("TOV: A.PIC (1 of 2)"))) << escaped(frame);
  EXPECT_TRUE(holds(frame, row_below("TOV: A.PIC (1 of 2)"))) << escaped(frame);
  EXPECT_TRUE(machine::terminal_title_pushed());
  EXPECT_EQ(machine::presenter_frame(), "");

  machine::presenter_set_own_line("TOV: B.PIC (2 of 2)");
  frame = machine::presenter_frame();
  EXPECT_FALSE(holds(frame, push)) << escaped(frame);
  EXPECT_TRUE(holds(frame, title("TOV: B.PIC (2 of 2)"))) << escaped(frame);
  EXPECT_TRUE(holds(frame, row_below("TOV: B.PIC (2 of 2)"))) << escaped(frame);

  // A frame that clears the terminal draws the row again, not the title.
  machine::presenter_invalidate();
  frame = machine::presenter_frame();
  EXPECT_FALSE(holds(frame, "\x1b]2;")) << escaped(frame);
  EXPECT_TRUE(holds(frame, row_below("TOV: B.PIC (2 of 2)"))) << escaped(frame);

  // The last frame pops the title; the row went with the clearing.
  frame = machine::presenter_final_frame();
  EXPECT_TRUE(holds(frame, pop)) << escaped(frame);
  EXPECT_FALSE(holds(frame, "[26;1H")) << escaped(frame);
  EXPECT_FALSE(machine::terminal_title_pushed());
}

// A stop pops the title (the terminal's way out): the frames after the
// continue push it and set it again, and draw the row again.
TEST_F(OwnLineFrameTest, AfterAStopTheTitleIsPushedAndSetAgain) {
  machine::presenter_set_own_line("TOV: A.PIC (1 of 2)");
  machine::presenter_frame();
  machine::terminal_note_own_line(false, false);  // as the stop left it
  machine::presenter_invalidate();                // as the continue asks
  const std::string frame = machine::presenter_frame();
  EXPECT_TRUE(holds(frame, push + title("TOV: A.PIC (1 of 2)"))) << escaped(frame);
  EXPECT_TRUE(holds(frame, row_below("TOV: A.PIC (1 of 2)"))) << escaped(frame);
}

// No row below an 80 x 25 terminal; on a narrow tall one the row is cut to
// its width, wide characters counted as two cells.
TEST_F(OwnLineFrameTest, TheRowIsThereOnlyBelowTheScreenAndFitsTheWidth) {
  machine::presenter_reset(80, 25);
  machine::presenter_set_own_line("TOV: A.PIC (1 of 2)");
  std::string frame = machine::presenter_frame();
  EXPECT_TRUE(holds(frame, title("TOV: A.PIC (1 of 2)"))) << escaped(frame);
  EXPECT_FALSE(holds(frame, "[26;1H")) << escaped(frame);

  const std::string japanese = "TOV: " + std::string(30, 'x') + "写真写真写真写真写真写真写真写真写真写真写真写真.jpg (1 of 2)";
  machine::presenter_reset(80, 26);
  machine::presenter_set_own_line(japanese);
  frame = machine::presenter_frame();
  EXPECT_TRUE(holds(frame, title(japanese))) << escaped(frame);
  // 5 + 30 columns, then 22 characters of two columns: 79, the next would be 81.
  std::string cut = "TOV: " + std::string(30, 'x');
  for (int i = 0; i < 11; ++i) cut += "写真";
  EXPECT_TRUE(holds(frame, row_below(cut))) << escaped(frame);

  machine::presenter_set_own_line("");
  frame = machine::presenter_frame();
  EXPECT_TRUE(holds(frame, title("TOV"))) << escaped(frame);
  EXPECT_TRUE(holds(frame, row_below(""))) << escaped(frame);
}

}  // namespace
}  // namespace tov
