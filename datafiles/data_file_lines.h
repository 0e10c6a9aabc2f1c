// What the data files' readers share beyond their own formats: the pieces
// of at most 80 characters read with their true length (a NUL byte, as in a
// UTF-16 file, is part of a piece), and the refusals of a line that the
// design has no message for: a control byte, and a character Shift-JIS
// cannot hold (the file is UTF-8 and reads as CP932 inside). Each refusal
// names the file and the line.
#pragma once

#include <cstdio>

namespace tov {

// Reads the next piece of at most size - 1 bytes as fgets does (up to and
// including a line end); *length receives its length, NUL bytes included.
// Returns nullptr at the end of the file or on a read error.
char* read_piece(char* piece, int size, std::FILE* file, int* length);

// True when the first length bytes of a piece hold a control byte other than
// its line end (a final LF); a tab passes where it is a blank of the format.
bool holds_control_byte(const char* piece, int length, bool tab_is_blank);

// Prints that line `line` of the data file holds a control byte.
void report_control_byte(const char* file, int line);

// Prints that line `line` of the data file holds a character Shift-JIS
// cannot hold.
void report_unheld_character(const char* file, int line);

}  // namespace tov
