// The graphics plane, video mode and screen clearing.
#include "platform/graphics.h"

namespace tov {

void setup_video() {}
void clear_screen(int16_t) {}
void hide_graphics() {}
void show_graphics() {}
int16_t graph_set_mode(int16_t) { return -1; }
void graph_clear(int16_t) {}

}  // namespace tov
