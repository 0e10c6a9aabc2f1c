// The selection grid: the bytes and places of its cells, the cursor moves at
// the edges of a page, the page keys, the help screen, the files handed to
// the file dialog, and the quit keys. The grid never returns, so each run of
// it happens in a child process that ends when the run ends (or when the
// scripted keys run out); the child leaves its printed bytes, text memory
// and catalogue states in files that the test then reads.
#include "driver/selection_grid.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "handling/steps_back.h"
#include "handling/undo_record.h"
#include "tests/support/test_machine.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/character_halves.h"
#include "machine/present/row_text.h"
#include "platform/dos_files.h"
#include "platform/graphics.h"
#include "screens/title_bar.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

constexpr uint8_t colour_red = 0x40;
constexpr uint8_t colour_green = 0x80;
constexpr uint8_t colour_white = 0xE0;
constexpr uint8_t shown = machine::attr_shown;
constexpr uint8_t reverse = machine::attr_reverse;

// What the child run leaves for the test, kept where the atexit hook finds it.
std::string dump_dir;
std::vector<file_entry>* dump_catalogue = nullptr;

void write_bytes(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Runs at the child's exit: the printed bytes, text memory, states.
void dump_child() {
  std::fflush(stdout);
  const std::string printed = machine::capture_end();
  write_bytes(dump_dir + "/printed.bin", printed.data(), printed.size());
  std::string rows;
  for (int r = 0; r < machine::text_lines; ++r) rows += machine::row_text(r) + "\n";
  write_bytes(dump_dir + "/rows.txt", rows.data(), rows.size());
  const machine::display_state& d = machine::display();
  write_bytes(dump_dir + "/attrs.bin", d.text_attrs, sizeof d.text_attrs);
  std::vector<int16_t> states;
  for (const file_entry& e : *dump_catalogue) states.push_back(e.state);
  write_bytes(dump_dir + "/states.bin", states.data(), states.size() * sizeof(int16_t));
}

class SelectionGridTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::strcpy(dest_name, "CPDIR.P0");
    std::memset(table, 0, sizeof table);
    std::memset(page, 0, sizeof page);
    setup_video();
    stop_check = 1;    // no wait after a view
    graphic_mode = 1;  // and no destination prompt: the dialog returns at once
  }

  // A catalogue of n files named F0000.JPG upwards, all in one state. The
  // vector holds exactly n entries, so a read beyond file_count is caught
  // by the sanitizer build.
  void make_catalogue(int n, int16_t state = 0) {
    catalogue = std::vector<file_entry>(static_cast<std::size_t>(n));  // exactly n, freshly allocated
    for (int g = 0; g < n; ++g) {
      std::snprintf(catalogue[g].name, sizeof catalogue[g].name, "F%04d.JPG", g % 10000);
      catalogue[g].state = state;
    }
    file_count = static_cast<int16_t>(n);
  }

  // Viewer records 0 and 1: scripts that log the file name they were given.
  void make_viewers() {
    for (int v = 0; v < 2; ++v) {
      const std::string script = dir + "/view" + std::to_string(v);
      write_file(script, "#!/bin/sh\necho \"$1\" >> " + dir + "/view" + std::to_string(v) + ".log\n");
      ::chmod(script.c_str(), 0755);
      std::snprintf(table[v].D, sizeof table[v].D, "%s", script.c_str());
      std::strcpy(table[v].type, "JPG");
    }
    viewer_count = 2;
  }

  // Runs the grid with the keys in a child process that must end with the
  // exit code; afterwards printed, states and the screen model hold what the
  // child left. Running out of keys ends the run with exit code 1.
  void run_grid(const std::string& typed, int exit_code = 1) {
    dump_dir = dir;
    dump_catalogue = &catalogue;
    std::remove((dir + "/printed.bin").c_str());
    EXPECT_EXIT(
        {
          keys(typed);
          machine::capture_begin();
          std::atexit(dump_child);
          selection_grid(table, catalogue.data(), page);
        },
        ::testing::ExitedWithCode(exit_code), "");
    printed = read_file("printed.bin");
    child_attrs = read_file("attrs.bin");
    ASSERT_EQ(child_attrs.size(), static_cast<std::size_t>(machine::text_cells));
    child_rows.clear();
    const std::string rows = read_file("rows.txt");
    for (std::size_t at = 0; at < rows.size();) {
      const std::size_t end = rows.find('\n', at);
      std::string text = rows.substr(at, end - at);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      child_rows.push_back(text);
      at = end + 1;
    }
    ASSERT_EQ(child_rows.size(), static_cast<std::size_t>(machine::text_lines));
    const std::string state_bytes = read_file("states.bin");
    states.assign(state_bytes.size() / sizeof(int16_t), 0);
    if (!states.empty())
      std::memcpy(states.data(), state_bytes.data(), states.size() * sizeof(int16_t));
  }

  // The bytes of the grid's start: cursor hidden, page 0, the cursor cell.
  std::string start_bytes() {
    std::string out = "\x1b[>5h" + run([&] { paint_page(catalogue.data(), 0); });
    if (file_count > 0) out += run([&] { paint_cell(catalogue.data(), 0, 0, 0, 1, 0); });
    return out;
  }

  // What the keys printed after the grid's start.
  std::string after_start() {
    const std::string start = start_bytes();
    EXPECT_EQ(printed.substr(0, start.size()), start);
    return printed.size() >= start.size() ? printed.substr(start.size()) : printed;
  }

  // The screen the child left: one row without trailing blanks, one attribute.
  std::string grid_row(int r) const {
    return r < static_cast<int>(child_rows.size()) ? child_rows[r] : std::string();
  }
  uint8_t grid_attr(int column, int r) const {
    const std::size_t at = static_cast<std::size_t>(r * machine::text_columns + column);
    return at < child_attrs.size() ? static_cast<uint8_t>(child_attrs[at]) : 0;
  }

  // The cells shown in reverse colours, as "column,row" texts.
  std::vector<std::string> cursor_cells() const {
    std::vector<std::string> found;
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 6; ++c)
        if (grid_attr(13 * c + 2, r + 2) & reverse)
          found.push_back(std::to_string(c) + "," + std::to_string(r));
    return found;
  }

  // The name shown in cell (c, r).
  std::string name_at(int c, int r) const {
    const std::string text = grid_row(r + 2);
    const std::size_t at = static_cast<std::size_t>(13 * c + 2);
    if (at >= text.size()) return "";
    std::string name = text.substr(at, 12);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }

  gload_entry table[20];
  dest_line page[20];
  std::vector<file_entry> catalogue;
  std::string printed;
  std::vector<int16_t> states;
  std::string child_attrs;
  std::vector<std::string> child_rows;
};

TEST_F(SelectionGridTest, CellBytesAndPlaceByState) {
  struct case_row {
    int16_t state;
    const char* normal;
    const char* cursor;
    uint8_t colour;
  };
  const case_row cases[] = {
      {0, "\n\x1b[37m", "\n\x1b[47m", colour_white},   {19, "\n\x1b[37m", "\n\x1b[47m", colour_white},
      {20, "\n\x1b[32m", "\n\x1b[42m", colour_green},  {39, "\n\x1b[32m", "\n\x1b[42m", colour_green},
      {40, "\n\x1b[31m", "\n\x1b[41m", colour_red},    {90, "\n\x1b[31m", "\n\x1b[41m", colour_red},
      {-1, "\n\x1b[31m", "\n\x1b[41m", colour_red},
  };
  make_catalogue(141);
  for (const case_row& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state));
    catalogue[120 + 6 * 3 + 2].state = c.state;  // page 1, column 2, row 3
    for (int16_t flag : {0, 1}) {
      SCOPED_TRACE("cursor " + std::to_string(flag));
      run([] { title_bar(0); });
      const std::string bytes = run([&] { paint_cell(catalogue.data(), 2, 3, 20, flag, 1); });
      EXPECT_EQ(bytes, std::string(flag ? c.cursor : c.normal) + "\x1b[6;29HF0140.JPG\n\x1b[37m");
      EXPECT_EQ(row(5), std::string(28, ' ') + "F0140.JPG");
      for (int col = 28; col < 37; ++col)
        EXPECT_EQ(attr(col, 5), c.colour | shown | (flag ? reverse : 0)) << "column " << col;
    }
  }
}

TEST_F(SelectionGridTest, PageShowsItsFilesRowByRow) {
  make_catalogue(125);
  catalogue[121].state = 25;
  const std::string bytes = run([&] { paint_page(catalogue.data(), 1); });
  const std::string bar = run([] { title_bar(0); });
  std::string expected = bar;
  for (int i = 0; i < 5; ++i)
    expected += run([&] {
      paint_cell(catalogue.data(), static_cast<int16_t>(i % 6), 0, static_cast<int16_t>(i), 0, 1);
    });
  run([&] { paint_page(catalogue.data(), 1); });
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(row(2), "  F0120.JPG    F0121.JPG    F0122.JPG    F0123.JPG    F0124.JPG");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(attr(15, 2), colour_green | shown);

  run([&] { paint_page(catalogue.data(), 0); });
  EXPECT_EQ(row(21).substr(13 * 5 + 2), "F0119.JPG");
  EXPECT_EQ(row(3).substr(0, 11), "  F0006.JPG");
  EXPECT_EQ(row(22), "");
}

TEST_F(SelectionGridTest, MovesStopAtTheEdges) {
  struct case_row {
    int files;
    std::string keys;
    const char* cursor;  // "column,row" where the cursor ends
  };
  const std::string down19 = [] {
    std::string s;
    for (int k = 0; k < 19; ++k) s += "\x1b[B";
    return s;
  }();
  const std::string last_cell = down19 + "\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C";
  const case_row cases[] = {
      {130, "\x1b[D", "0,0"},                             // left on the first cell
      {130, "\x1b[A", "0,0"},                             // up on the top row
      {130, "\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C", "0,1"},  // right wraps to the next row
      {130, "\x1b[B\x1b[D", "5,0"},                       // left wraps to the row above
      {130, "\x1b[B\x1b[C\x1b[A", "1,0"},
      {130, last_cell, "5,19"},
      {130, last_cell + "\x1b[C", "5,19"},                // right on the last cell of a page
      {130, down19 + "\x1b[B", "0,19"},                   // down on the bottom row
      {8, "\x1b[C\x1b[B", "1,1"},                         // file 7 is the last
      {8, "\x1b[C\x1b[B\x1b[C", "1,1"},                   // right past the last file
      {8, "\x1b[C\x1b[C\x1b[B", "2,0"},                   // no file under (2,1)
      {1, "\x1b[C\x1b[B\x1b[D\x1b[A", "0,0"},
      {130, "\x1bOv\x1bOv\x1bOr\x1bOt\x1bOx\x1bOr", "1,1"},  // keypad 6 6 2 4 8 2
      {130, "\x1b[57405u\x1b[57401u", "1,1"},              // keypad 6, 2 in the kitty form
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files, keys " + c.keys);
    make_catalogue(c.files);
    run_grid(c.keys);
    EXPECT_EQ(cursor_cells(), std::vector<std::string>{c.cursor});
    EXPECT_EQ(name_at(0, 0), "F0000.JPG");
  }
}

TEST_F(SelectionGridTest, AMoveRepaintsOnlyTheTwoCells) {
  make_catalogue(30);
  run_grid("\x1b[C");
  const std::string off = run([&] { paint_cell(catalogue.data(), 0, 0, 0, 0, 0); });
  const std::string on = run([&] { paint_cell(catalogue.data(), 1, 0, 1, 1, 0); });
  EXPECT_EQ(after_start(), off + on);
}

TEST_F(SelectionGridTest, KeysThatDoNotApplyPrintNothing) {
  struct case_row {
    int files;
    const char* keys;
  };
  const case_row cases[] = {
      {30, "\x1b[D\x1b[A"},          // left and up on the first cell
      {30, "b\x1bOw"},               // previous page on page 0 (B, keypad 7)
      {30, "n\x1bOy"},               // next page when there is none
      {120, "N"},                    // exactly one full page
      {30, "2456789013"},            // main-keyboard digits and others
      {1, "\x1b[C\x1b[B"},
      {30, "zxcv/ "},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files, keys " + c.keys);
    make_catalogue(c.files);
    run_grid(c.keys);
    EXPECT_EQ(after_start(), "");
    EXPECT_EQ(cursor_cells(), std::vector<std::string>{"0,0"});
  }
}

TEST_F(SelectionGridTest, PageKeysTurnWhileAPageHoldsFiles) {
  struct case_row {
    int files;
    const char* keys;
    const char* first_name;  // name in cell (0,0) at the end
  };
  const case_row cases[] = {
      {240, "n", "F0120.JPG"},
      {240, "nn", "F0120.JPG"},          // exactly 120 x 2 files: no third page
      {240, "N\x1bOy", "F0120.JPG"},
      {241, "nn", "F0240.JPG"},
      {241, "\x1bOy\x1bOyb", "F0120.JPG"},
      {241, "nnbb", "F0000.JPG"},
      {121, "\x1b[B\x1b[Cn", "F0120.JPG"},  // cursor on the first cell after the turn
      {130, "\x1b[C\x1b[Bnb", "F0000.JPG"},
      {130, "\x1b[C\x1b[Bn\x1bOw", "F0000.JPG"},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files, keys " + c.keys);
    make_catalogue(c.files);
    run_grid(c.keys);
    EXPECT_EQ(name_at(0, 0), c.first_name);
    EXPECT_EQ(cursor_cells(), std::vector<std::string>{"0,0"});
  }
}

TEST_F(SelectionGridTest, PartlyFilledLastPageShowsOnlyItsFiles) {
  make_catalogue(125);
  run_grid("n\x1b[B\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C");
  EXPECT_EQ(grid_row(2), "  F0120.JPG    F0121.JPG    F0122.JPG    F0123.JPG    F0124.JPG");
  for (int r = 3; r < 25; ++r) EXPECT_EQ(grid_row(r), "") << "row " << r;
  EXPECT_EQ(cursor_cells(), std::vector<std::string>{"4,0"});
}

TEST_F(SelectionGridTest, HelpKeepsTheCursorWhereItWas) {
  for (const char* help : {"h", "H", "\x1bOP"}) {
    SCOPED_TRACE(std::string("help key ") + help);
    make_catalogue(200);
    run_grid(std::string("n\x1b[B\x1b[C\x1b[C") + help + "x");
    EXPECT_EQ(cursor_cells(), std::vector<std::string>{"2,1"});
    EXPECT_EQ(name_at(0, 0), "F0120.JPG");
    EXPECT_NE(printed.find(cp932("なにか押して下さい。")), std::string::npos);
    EXPECT_EQ(grid_row(0).substr(0, 12), "[ CPDIR.P0 ]");
    EXPECT_NE(grid_row(0).find("TOV.EXE"), std::string::npos);
  }
}

TEST_F(SelectionGridTest, ReturnHandsTheFileToTheDialogAndMovesOn) {
  make_viewers();
  make_catalogue(10, 1);  // viewer 1, not yet shown
  run_grid("\x1b[C\r");
  EXPECT_EQ(read_file("view1.log"), "F0001.JPG\n");
  EXPECT_FALSE(exists("view0.log"));
  ASSERT_EQ(states.size(), 10u);
  EXPECT_EQ(states[1], 21);
  EXPECT_EQ(states[0], 1);
  // Repainted: the handled file is green, the cursor went on to the next.
  EXPECT_EQ(cursor_cells(), std::vector<std::string>{"2,0"});
  EXPECT_EQ(grid_attr(15, 2), colour_green | shown);
  EXPECT_EQ(grid_attr(2, 2), colour_white | shown);
}

TEST_F(SelectionGridTest, ShownFileGoesToTheDialogWithItsState) {
  make_viewers();
  make_catalogue(3, 21);  // shown before with viewer 1
  catalogue[2].state = 20;
  run_grid("\r\x1bOu\x1bOu");  // RETURN, then keypad 5 twice
  EXPECT_EQ(read_file("view1.log"), "F0000.JPG\nF0001.JPG\n");
  EXPECT_EQ(read_file("view0.log"), "F0002.JPG\n");
  EXPECT_EQ(states, (std::vector<int16_t>{21, 21, 20}));
  // On the last file the cursor stays.
  EXPECT_EQ(cursor_cells(), std::vector<std::string>{"2,0"});
}

TEST_F(SelectionGridTest, LastCellOfAPageKeepsTheCursorAfterTheDialog) {
  make_viewers();
  make_catalogue(130, 0);
  std::string to_last;
  for (int k = 0; k < 19; ++k) to_last += "\x1b[B";
  to_last += "\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C";
  run_grid(to_last + "\r");
  EXPECT_EQ(read_file("view0.log"), "F0119.JPG\n");
  EXPECT_EQ(cursor_cells(), std::vector<std::string>{"5,19"});
  EXPECT_EQ(name_at(0, 0), "F0000.JPG");
}

TEST_F(SelectionGridTest, RemovedFileIsNotHandled) {
  make_viewers();
  make_catalogue(5, 0);
  catalogue[1].state = 90;
  catalogue[2].state = 40;
  run_grid("\x1b[C\r\x1bOu\x1b[C\r");
  EXPECT_FALSE(exists("view0.log"));
  EXPECT_EQ(states, (std::vector<int16_t>{0, 90, 40, 0, 0}));
  EXPECT_EQ(cursor_cells(), std::vector<std::string>{"2,0"});
  EXPECT_EQ(grid_attr(15, 2), colour_red | shown);
  EXPECT_EQ(grid_attr(28, 2), colour_red | shown | reverse);
  const std::string moves = run([&] {
    paint_cell(catalogue.data(), 0, 0, 0, 0, 0);
    paint_cell(catalogue.data(), 1, 0, 1, 1, 0);
    paint_cell(catalogue.data(), 1, 0, 1, 0, 0);
    paint_cell(catalogue.data(), 2, 0, 2, 1, 0);
  });
  EXPECT_EQ(after_start(), moves);
}

// A move of catalogue entry g noted in the undo record: the file stands in
// out/ and is gone from the current directory, its entry removed.
void note_move_of(std::vector<file_entry>& catalogue, int g) {
  ::mkdir("out", 0755);
  const std::string target = std::string("out/") + catalogue[g].name;
  std::FILE* f = std::fopen(target.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("the photo", f);
  std::fclose(f);
  undo_step step = {};
  step.kind = step_kind::move;
  step.index = static_cast<int16_t>(g);
  step.state_before = state_shown;
  step.ticket = -1;
  step.made_known = file_identity_of(target.c_str(), &step.made);
  std::snprintf(step.source, sizeof step.source, "%s", catalogue[g].name);
  std::snprintf(step.target, sizeof step.target, "%s", target.c_str());
  push_step(step);
  catalogue[g].state = state_removed;
}

TEST_F(SelectionGridTest, UndoKeyTakesTheStepBackAndTheCursorGoesToItsCell) {
  make_catalogue(130);
  start_steps_back();
  note_move_of(catalogue, 125);  // page 1, column 5, row 0
  run_grid("u");
  ASSERT_EQ(states.size(), 130u);
  EXPECT_EQ(states[125], state_shown);
  EXPECT_EQ(read_file("F0125.JPG"), "the photo");
  EXPECT_FALSE(exists("out/F0125.JPG"));
  // Page 1 is shown, the cursor on the file's cell in its colour again.
  EXPECT_EQ(name_at(0, 0), "F0120.JPG");
  EXPECT_EQ(cursor_cells(), std::vector<std::string>{"5,0"});
  EXPECT_EQ(grid_attr(13 * 5 + 2, 2), colour_green | shown | reverse);
}

TEST_F(SelectionGridTest, UndoKeyWithNothingToTakeBackSaysSoBelowTheGridAndWaits) {
  make_catalogue(30);
  start_steps_back();
  run_grid("\x1b[Cuz");
  const std::string said = "\x1b[23;1H" + cp932("取り消せる操作がありません。\nなにか押して下さい。\n");
  const std::size_t at = printed.find(said);
  ASSERT_NE(at, std::string::npos);
  // After the key the page is as it was, the cursor where it stood.
  const std::string page_again = run([&] {
    clear_screen(0);
    paint_page(catalogue.data(), 0);
    paint_cell(catalogue.data(), 1, 0, 1, 1, 0);
  });
  EXPECT_EQ(printed.substr(at + said.size()), page_again);
  EXPECT_EQ(cursor_cells(), std::vector<std::string>{"1,0"});
  EXPECT_EQ(grid_row(22), "");
  EXPECT_EQ(states, std::vector<int16_t>(30, 0));
}

TEST_F(SelectionGridTest, UndoAtThePromptOfViewModeSendsTheCursorToTheStepsFile) {
  make_viewers();
  make_catalogue(10);
  start_steps_back();
  note_move_of(catalogue, 7);  // column 1, row 1
  stop_check = 0;  // the key wait after the view: P reaches the prompt
  run_grid("\rpu\r");
  EXPECT_EQ(read_file("view0.log"), "F0000.JPG\n");
  EXPECT_EQ(states[7], state_shown);
  EXPECT_EQ(states[0], state_shown);
  EXPECT_EQ(read_file("F0007.JPG"), "the photo");
  // The cursor went to the file taken back, not on to the next one.
  EXPECT_EQ(cursor_cells(), std::vector<std::string>{"1,1"});
  EXPECT_EQ(grid_attr(13 * 1 + 2, 3), colour_green | shown | reverse);
}

TEST_F(SelectionGridTest, QuitKeysEndTheRunInAnyShift) {
  for (const char* key : {"q", "Q", "e", "E"}) {
    SCOPED_TRACE(std::string("key ") + key);
    make_catalogue(3);
    run_grid(std::string("\x1b[C") + key, 0);
    EXPECT_NE(printed.find(cp932("\t\t ごくろうさまでした。\n")), std::string::npos);
  }
}

TEST_F(SelectionGridTest, EmptyCatalogueShowsTheBarAndOnlyHelpAndQuitAct) {
  make_viewers();
  make_catalogue(0);
  run_grid("\r\x1bOu\x1b[C\x1b[B\x1b[D\x1b[Anb\x1bOy");
  const std::string bar = run([] { title_bar(0); });
  EXPECT_EQ(printed, "\x1b[>5h" + bar);
  EXPECT_FALSE(exists("view0.log"));
  EXPECT_EQ(cursor_cells(), std::vector<std::string>{});

  run_grid("hx");
  EXPECT_NE(printed.find(cp932("なにか押して下さい。")), std::string::npos);
  EXPECT_EQ(printed.substr(printed.size() - bar.size()), bar);

  run_grid("q", 0);
  EXPECT_NE(printed.find(cp932("\t\t ごくろうさまでした。\n")), std::string::npos);
}

}  // namespace
}  // namespace tov::testing
