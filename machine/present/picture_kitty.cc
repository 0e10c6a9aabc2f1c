// The picture through the kitty graphics protocol: transmitted once per new
// picture with a fixed image id and placed under the text (z = -1); hiding
// deletes the placement and keeps the image, showing places it again.
#include <cstdio>
#include <string>

#include "machine/present/picture_methods.h"
#include "machine/present/picture_pixels.h"
#include "machine/present/presenter.h"

namespace tov::machine {

namespace {

// What the terminal holds of the picture.
struct kitty_state {
  uint32_t sent_serial;  // serial of the picture the terminal has; 0 none
  bool placed;           // the placement is on the screen
};

kitty_state kitty = {0, false};

// Appends the image's transmission and placement at the top left cell.
void transmit(std::string* out) {
  int width, height;
  presenter_cell_pixels(&width, &height);
  *out += "\x1b[1;1H";
  *out += picture_print(CHAFA_PIXEL_MODE_KITTY, width, height);
}

// Appends a placement of the image the terminal already has.
void place(std::string* out) {
  char seq[96];
  std::snprintf(seq, sizeof seq, "\x1b[1;1H\x1b_Ga=p,i=%u,p=%u,c=80,r=25,z=-1,C=1,q=2\x1b\\",
                kitty_image_id, kitty_placement_id);
  *out += seq;
}

// Appends the deletion of the placement (the image's data stays).
void unplace(std::string* out) {
  char seq[64];
  std::snprintf(seq, sizeof seq, "\x1b_Ga=d,d=i,i=%u,p=%u,q=2\x1b\\", kitty_image_id,
                kitty_placement_id);
  *out += seq;
}

// Before the text: the picture sent, placed or removed as the display says.
// The picture lies under the text, so no text cell needs drawing again.
bool kitty_begin(std::string* out, bool cleared) {
  const shown_picture& picture = current_picture();
  if (!picture.visible) {
    if (kitty.placed) unplace(out);
    kitty.placed = false;
    return false;
  }
  if (kitty.sent_serial != picture.serial) {
    transmit(out);
    kitty.sent_serial = picture.serial;
    kitty.placed = true;
  } else if (!kitty.placed || cleared) {
    place(out);
    kitty.placed = true;
  }
  return false;
}

// Blank cells show the terminal's background, through which the picture shows.
blank_look kitty_blank(int, int, picture_cell*) { return blank_look::terminal; }

// Nothing after the text.
void kitty_end(std::string*) {}

// A fresh terminal: it holds no image.
void kitty_reset() { kitty = {0, false}; }

}  // namespace

const picture_method kitty_picture = {"kitty", kitty_begin, kitty_blank, kitty_end, nullptr,
                                      kitty_reset};

}  // namespace tov::machine
