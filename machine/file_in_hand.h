// The file in hand, named beside the designed screens. The logic knows a
// file by the name the catalogue holds (its DOS name or its 8.3 alias); the
// machine finds the file's own host name, reads once what its header tells
// (the date it was taken, its size in pixels), and gives the presenter the
// line: "TOV: IMG_20240101_123456.jpg (3 of 48, 2024-01-01 12:34:56,
// 4032 x 3024)". The designed screens and stream mode's bytes are not
// touched: only the presenter shows the line (the terminal's title, the
// row below the screen).
#pragma once

#include <string>

namespace tov::machine {

// The file whose catalogue name is name (CP932, in the current directory),
// at place (from 1) of count catalogued entries, is in hand.
void set_file_in_hand(const char* name, int place, int count);

// No file is in hand.
void clear_file_in_hand();

// The line that names the file in hand (UTF-8, printable), "" for none.
const std::string& file_in_hand_line();

// Forgets the line and every header read (a fresh machine for a test).
void forget_files_in_hand();

}  // namespace tov::machine
