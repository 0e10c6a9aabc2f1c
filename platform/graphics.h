// The graphics plane, the video mode and screen clearing.
#pragma once

#include <cstdint>

namespace tov {

// Sets mode 55h; when that fails prints "Video mode error !! \n" and exits 1.
void setup_video();

// area 0: text only; 1: graphics only; 2: both; other: prints "cls error \n".
void clear_screen(int16_t area);

// Graphics display off, then palette entry 0 black (16-colour mode).
void hide_graphics();

// Graphics display on.
void show_graphics();

// Sets a video mode (-1 stands for 3). Returns -1 when the mode is set or was
// already set, 0 when the machine cannot show it or the number is unknown.
int16_t graph_set_mode(int16_t mode);

// Clear codes 0..4; other codes do nothing.
void graph_clear(int16_t code);

}  // namespace tov
