// The presenter: draws the machine's text layer (over the picture layer)
// onto a UTF-8 terminal, only what changed since the last draw, every cell
// in explicit colours (black where no picture shows), so the screen looks
// the same on a light terminal as on a dark one. It keeps a copy of what the
// terminal shows; invalidation makes the next frame whole. A terminal of 24
// rows shows 24 of the 25, following the cursor; a smaller one shows a
// notice that fits it until it is large enough again. It builds frames as
// bytes; the caller writes them in one call.
#pragma once

#include <string>
#include <string_view>

namespace tov::machine {

// The smallest terminal the screen is shown on.
inline constexpr int least_columns = 80;
inline constexpr int least_rows = 24;

// The line that says a terminal of columns x rows is too small and what the
// screen needs (at the end of a run that could not start: a line of the
// shell's, which may wrap).
std::string size_notice(int columns, int rows);

// The notice shown on a terminal of columns x rows too small for the
// screen, in lines that fit it: the line above where it fits; else two
// short lines ("tov: the screen needs 80 x 24 cells;", "this one has
// 70 x 24"); below 40 columns shorter ones ("tov: needs 80 x 24", "has 30 x
// 10"), cut to the width below 18; the second only where there are two
// rows. Fills lines; returns how many.
int size_notice_lines(int columns, int rows, std::string lines[2]);

// A terminal of columns x rows cells whose contents are unknown: the next
// frame clears it and draws everything.
void presenter_reset(int columns, int rows);

// The terminal's size changed; the next frame is whole.
void presenter_resize(int columns, int rows);

// The size of the terminal's cells in pixels (8 x 16 until set), which the
// picture methods send their pictures for.
void presenter_set_cell_pixels(int width, int height);
void presenter_cell_pixels(int* width, int* height);

// What the terminal shows is unknown (after a stop and continue); the next
// frame is whole.
void presenter_invalidate();

// The terminal's cursor may have been moved by someone else (a child
// program); the next frame places it again. What the child drew stays on
// the terminal until the text layer is next cleared.
void presenter_forget_cursor();

// The text layer was cleared directly (the start of a new screen): after a
// child program, the next frame draws the whole screen, so that nothing the
// child left stays under it.
void presenter_text_cleared();

// The bytes that bring the terminal from what it shows to what the machine
// shows: hidden cursor while drawing, the changed cells, then the cursor
// placed and shown or hidden as the model says. Empty when nothing changed.
// The presenter takes them as drawn.
std::string presenter_frame();

// The line that names the file in hand (printable UTF-8, "" for none):
// the terminal's title, and the first row below the screen on a taller
// terminal, from the next frame on (own_line.h).
void presenter_set_own_line(std::string_view line);

// What takes the picture off the terminal as the last frame left it, which
// the terminal writes on a way out that draws no last frame (a signal, a
// stop): the image a method holds apart from the cells deleted (kitty) and
// every cell that shows the picture erased (sixel pixels, block symbols, a
// character on the picture's colour). Empty while no picture shows.
const std::string& presenter_picture_removal();

// True when the graphics layer holds a picture to show (the display on and
// something other than black in it).
bool presenter_picture_visible();

// The last frame, at exit: the picture taken off the terminal (which may
// free it), the blank cells back in the terminal's own colours, the text
// (the farewell line) left standing, the title found at start back, the
// cursor where the model has it.
std::string presenter_final_frame();

}  // namespace tov::machine
