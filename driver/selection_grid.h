// The selection grid: the catalogue in pages of 6 x 20 names coloured by
// state, a cursor moved by the arrow keys and the keypad, files handed to
// the file dialog.
#pragma once

#include <cstdint>

#include "shared/dest_line.h"
#include "shared/file_entry.h"
#include "shared/gload_entry.h"

namespace tov {

// Never returns: the run ends through end_run.
[[noreturn]] void selection_grid(const gload_entry* table, file_entry* catalogue, dest_line* page);

// Paints page p (title bar and every cell, no cursor).
void paint_page(const file_entry* catalogue, int16_t p);

// Paints cell (column c, row r) with page index i of page p; cursor nonzero
// paints it in reverse colours.
void paint_cell(const file_entry* catalogue, int16_t c, int16_t r, int16_t i, int16_t cursor, int16_t p);

}  // namespace tov
