// The selection grid: the catalogue in pages of 6 columns by 20 rows, each
// name coloured by its state, a cursor cell in reverse colours moved by the
// arrow keys and the keypad, and the file under the cursor handed to the
// file dialog.
#include "driver/selection_grid.h"

#include <cstdint>
#include <cstdio>

#include "handling/file_dialog.h"
#include "handling/steps_back.h"
#include "platform/console.h"
#include "platform/file_in_hand.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/scan_codes.h"
#include "screens/title_bar.h"
#include "shared/end_run.h"
#include "shared/shared_values.h"

namespace tov {

namespace {

constexpr int16_t grid_columns = 6;
constexpr int16_t grid_rows = 20;
constexpr int16_t page_cells = grid_columns * grid_rows;  // 120 names a page
constexpr int16_t cell_width = 13;                        // columns of one name's slot
constexpr int16_t message_row = 22;                       // line 23, below the grid's 20 rows

// The cursor: page, column, row and page index, with i = 6 * r + c.
struct grid_cursor {
  int16_t p = 0;
  int16_t c = 0;
  int16_t r = 0;
  int16_t i = 0;
};

// Catalogue index of the entry under the cursor.
int entry_under(const grid_cursor& at) { return page_cells * at.p + at.i; }

// The colour text printed before a name, by state and cursor flag.
const char* cell_colour(int16_t state, int16_t cursor) {
  if (state >= 0 && state < state_shown) return cursor ? "\n\033[47m" : "\n\033[37m";
  if (state >= state_shown && state < state_gone) return cursor ? "\n\033[42m" : "\n\033[32m";
  return cursor ? "\n\033[41m" : "\n\033[31m";
}

// Paints the cell under the cursor with the given flag. With an empty
// catalogue there is no entry under it, and nothing is painted. The file
// under the cursor is the file in hand (the terminal's title names it).
void paint_at(const file_entry* catalogue, const grid_cursor& at, int16_t cursor) {
  const int g = entry_under(at);
  if (g >= file_count) return;
  paint_cell(catalogue, at.c, at.r, at.i, cursor, at.p);
  if (cursor) show_file_in_hand(catalogue[g].name, static_cast<int16_t>(g + 1), file_count);
}

// Clears the text, paints the cursor's page and its cursor cell.
void repaint(const file_entry* catalogue, const grid_cursor& at) {
  clear_screen(0);
  paint_page(catalogue, at.p);
  paint_at(catalogue, at, 1);
}

// Moves the cursor to a new place on its page, repainting both cells.
void move_to(const file_entry* catalogue, grid_cursor& at, int16_t c, int16_t r) {
  paint_at(catalogue, at, 0);
  at.c = c;
  at.r = r;
  at.i = static_cast<int16_t>(grid_columns * r + c);
  paint_at(catalogue, at, 1);
}

// Right: to the next file, wrapping to the next row, but not off the page.
void move_right(const file_entry* catalogue, grid_cursor& at) {
  if (at.r == grid_rows - 1 && at.c == grid_columns - 1) return;
  if (entry_under(at) + 1 >= file_count) return;
  if (at.c == grid_columns - 1)
    move_to(catalogue, at, 0, static_cast<int16_t>(at.r + 1));
  else
    move_to(catalogue, at, static_cast<int16_t>(at.c + 1), at.r);
}

// Left: to the previous file, wrapping to the row above, but not off the page.
void move_left(const file_entry* catalogue, grid_cursor& at) {
  if (at.i == 0) return;
  if (at.c == 0)
    move_to(catalogue, at, grid_columns - 1, static_cast<int16_t>(at.r - 1));
  else
    move_to(catalogue, at, static_cast<int16_t>(at.c - 1), at.r);
}

// Down: one row, when a file stands there.
void move_down(const file_entry* catalogue, grid_cursor& at) {
  if (at.r == grid_rows - 1 || entry_under(at) + grid_columns >= file_count) return;
  move_to(catalogue, at, at.c, static_cast<int16_t>(at.r + 1));
}

// Up: one row, within the page.
void move_up(const file_entry* catalogue, grid_cursor& at) {
  if (at.r == 0) return;
  move_to(catalogue, at, at.c, static_cast<int16_t>(at.r - 1));
}

// Goes to page p with the cursor on its first cell.
void turn_to(const file_entry* catalogue, grid_cursor& at, int16_t p) {
  at = grid_cursor{};
  at.p = p;
  repaint(catalogue, at);
}

// The cursor on the cell of catalogue entry g, on its page.
grid_cursor cursor_on(int16_t g) {
  grid_cursor at;
  at.p = static_cast<int16_t>(g / page_cells);
  at.i = static_cast<int16_t>(g % page_cells);
  at.c = static_cast<int16_t>(at.i % grid_columns);
  at.r = static_cast<int16_t>(at.i / grid_columns);
  return at;
}

// RETURN: the file under the cursor goes to the file dialog, unless it was
// removed; then the page shows its new colours and the cursor goes on. When
// a U there took a step back, the cursor goes to that step's file instead.
void handle_file(const gload_entry* table, file_entry* catalogue, dest_line* page, grid_cursor& at) {
  const int g = entry_under(at);
  if (g >= file_count || catalogue[g].state >= state_gone) return;
  file_dialog(table, catalogue, page, static_cast<int16_t>(g), catalogue[g].state);
  clear_screen(2);
  hide_graphics();
  const int16_t back = step_taken_back();
  if (back >= 0) at = cursor_on(back);
  paint_page(catalogue, at.p);
  paint_at(catalogue, at, 1);
  if (back < 0) move_right(catalogue, at);
}

// U: the latest step of the run taken back; the cursor goes to its file's
// cell, drawn in its colour again. When nothing can be taken back, the
// message and its key wait stand below the grid, and the page comes back
// as it was.
void undo_in_grid(file_entry* catalogue, grid_cursor& at) {
  set_cursor(0, message_row);
  const int16_t back = undo_last_step(catalogue);
  step_taken_back();
  if (back >= 0) at = cursor_on(back);
  repaint(catalogue, at);
}

}  // namespace

// Paints one name in its state's colour at its place on the screen.
void paint_cell(const file_entry* catalogue, int16_t c, int16_t r, int16_t i, int16_t cursor, int16_t p) {
  const file_entry& entry = catalogue[page_cells * p + i];
  std::printf("%s", cell_colour(entry.state, cursor));
  set_cursor(static_cast<int16_t>(cell_width * c + 2), static_cast<int16_t>(r + 2));
  std::printf("%s", entry.name);
  std::printf("\n\033[37m");
}

// Paints the title bar and every file of page p.
void paint_page(const file_entry* catalogue, int16_t p) {
  title_bar(0);
  for (int16_t i = 0; page_cells * p + i < file_count && i < page_cells; ++i)
    paint_cell(catalogue, static_cast<int16_t>(i % grid_columns),
               static_cast<int16_t>(i / grid_columns), i, 0, p);
}

// Shows the grid and acts on its keys until the run ends.
void selection_grid(const gload_entry* table, file_entry* catalogue, dest_line* page) {
  std::printf("\033[>5h");
  grid_cursor at;
  paint_page(catalogue, at.p);
  paint_at(catalogue, at, 1);
  for (;;) {
    rewind_input();
    switch (read_key(0)) {
      case scan::q:
      case scan::e:
        end_run();
      case scan::ret:
      case scan::pad_5:
        handle_file(table, catalogue, page, at);
        break;
      case scan::right:
      case scan::pad_6:
        move_right(catalogue, at);
        break;
      case scan::left:
      case scan::pad_4:
        move_left(catalogue, at);
        break;
      case scan::up:
      case scan::pad_8:
        move_up(catalogue, at);
        break;
      case scan::down:
      case scan::pad_2:
        move_down(catalogue, at);
        break;
      case scan::n:
      case scan::pad_9:
        if (page_cells * (at.p + 1) < file_count) turn_to(catalogue, at, static_cast<int16_t>(at.p + 1));
        break;
      case scan::b:
      case scan::pad_7:
        if (at.p > 0) turn_to(catalogue, at, static_cast<int16_t>(at.p - 1));
        break;
      case scan::h:
      case scan::help:
        help_grid();
        repaint(catalogue, at);
        break;
      case scan::u:
        undo_in_grid(catalogue, at);
        break;
      default:
        break;
    }
  }
}

}  // namespace tov
