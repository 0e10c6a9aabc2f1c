// The picture through the kitty graphics protocol: only its own area (the
// rectangle around every pixel other than black, which the cells' black
// backgrounds show anyway), scaled to the terminal's cell size by nearest
// pixel so no colour but the picture's own appears, sent once per new
// picture as a PNG of its 16 colours (deflated 4-bit pixels: a quarter of
// what zlib makes of the same pixels as RGB), or of its full colours where
// the loader left them (RGB, filtered: smaller than the raw pixels
// compressed, which the protocol also takes), with a fixed image id, and
// placed under the text (z = -1) where it stands on the screen; hiding
// deletes the placement and keeps the image, showing places it again
// without sending it anew. A cleared terminal has let the image go (kitty
// frees an image with the screen it stands on, ED 2): after a clear (a
// resize, a continue after a stop, a new screen after the size notice) it
// is sent anew.
#include <cstdio>
#include <string>
#include <vector>

#include "machine/pc98/display_state.h"
#include "machine/present/picture_methods.h"
#include "machine/present/picture_pixels.h"
#include "machine/present/png_writer.h"

namespace tov::machine {

namespace {

// The image and placement ids of the graphics layer.
constexpr unsigned image_id = 9801;
constexpr unsigned placement_id = 1;

// Base64 characters of one chunk of the transmission (the protocol's limit).
constexpr size_t chunk_bytes = 4096;

// The image the terminal holds, in pixels of the screen scaled to the
// terminal's cells: x0 <= x < x1, y0 <= y < y1.
struct kitty_image {
  uint32_t serial;   // the picture; 0 none
  int cell_width, cell_height;
  int x0, y0, x1, y1;
};

// What the terminal holds of the picture.
struct kitty_state {
  kitty_image sent;
  bool placed;            // the placement is on the screen
  int first_row, rows;    // the view it was placed for
};

kitty_state kitty = {};

// Appends data as base64.
void append_base64(const unsigned char* data, size_t size, std::string* out) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < size; i += 3) {
    const unsigned a = data[i];
    const unsigned b = i + 1 < size ? data[i + 1] : 0;
    const unsigned c = i + 2 < size ? data[i + 2] : 0;
    *out += digits[a >> 2];
    *out += digits[(a & 3) << 4 | b >> 4];
    *out += i + 1 < size ? digits[(b & 15) << 2 | c >> 6] : '=';
    *out += i + 2 < size ? digits[c & 63] : '=';
  }
}

// Appends the transmission of the picture's area, scaled to the view's
// cells, as a PNG of its 16 colours or its full colours in chunks; the
// terminal keeps it under image_id.
void transmit(const shown_picture& picture, const frame_view& view, std::string* out) {
  const int width = text_columns * view.cell_width;
  const int height = text_lines * view.cell_height;
  kitty_image& image = kitty.sent;
  image = {picture.serial,
           view.cell_width,
           view.cell_height,
           scaled_edge(picture.x0, width, picture_width),
           scaled_edge(picture.y0, height, picture_height),
           scaled_edge(picture.x1, width, picture_width),
           scaled_edge(picture.y1, height, picture_height)};
  const int w = image.x1 - image.x0, h = image.y1 - image.y0;
  std::vector<uint8_t> pixels;
  std::string png;
  bool written = false;
  if (picture.rgb) {
    scaled_rgb_area(picture, view.cell_width, view.cell_height, image.x0, image.y0, w, h, &pixels);
    written = write_rgb_png(pixels.data(), w, h, &png);
  } else {
    scaled_area(picture, view.cell_width, view.cell_height, image.x0, image.y0, w, h, &pixels);
    written = write_indexed_png(pixels.data(), w, h, picture.palette, &png);
  }
  if (!written) {
    std::fprintf(stderr, "tov: the picture could not be compressed for the terminal\n");
    image.serial = 0;
    return;
  }
  std::string data;
  append_base64(reinterpret_cast<const unsigned char*>(png.data()), png.size(), &data);
  for (size_t at = 0; at < data.size(); at += chunk_bytes) {
    const bool more = at + chunk_bytes < data.size();
    char control[96];
    if (at == 0)
      std::snprintf(control, sizeof control, "\x1b_Ga=t,f=100,s=%d,v=%d,i=%u,q=2,m=%d;", w, h,
                    image_id, more ? 1 : 0);
    else
      std::snprintf(control, sizeof control, "\x1b_Gm=%d;", more ? 1 : 0);
    *out += control;
    out->append(data, at, chunk_bytes);
    *out += "\x1b\\";
  }
}

// The deletion of the image, its data and its placements.
std::string deletion() {
  char seq[64];
  std::snprintf(seq, sizeof seq, "\x1b_Ga=d,d=I,i=%u,q=2\x1b\\", image_id);
  return seq;
}

// Appends the deletion of the placement, the image kept.
void unplace(std::string* out) {
  char seq[64];
  std::snprintf(seq, sizeof seq, "\x1b_Ga=d,d=i,i=%u,p=%u,q=2\x1b\\", image_id, placement_id);
  *out += seq;
}

// Appends the placement of the image the terminal holds where it stands on
// the rows the terminal shows, cut to them; true when some of it shows.
bool place(const frame_view& view, std::string* out) {
  const kitty_image& image = kitty.sent;
  const int top = view.first_row * view.cell_height;
  const int bottom = top + view.rows * view.cell_height;
  const int y0 = image.y0 > top ? image.y0 : top;
  const int y1 = image.y1 < bottom ? image.y1 : bottom;
  if (y1 <= y0) return false;
  // Keys only where they differ from the protocol's defaults: the part of
  // the image cut to the rows shown, the pixel offset in the first cell.
  char seq[192];
  int n = std::snprintf(seq, sizeof seq, "\x1b[%d;%dH\x1b_Ga=p,i=%u,p=%u",
                        (y0 - top) / view.cell_height + 1, image.x0 / view.cell_width + 1,
                        image_id, placement_id);
  if (y0 != image.y0 || y1 != image.y1)
    n += std::snprintf(seq + n, sizeof seq - n, ",y=%d,h=%d", y0 - image.y0, y1 - y0);
  if (image.x0 % view.cell_width)
    n += std::snprintf(seq + n, sizeof seq - n, ",X=%d", image.x0 % view.cell_width);
  if ((y0 - top) % view.cell_height)
    n += std::snprintf(seq + n, sizeof seq - n, ",Y=%d", (y0 - top) % view.cell_height);
  std::snprintf(seq + n, sizeof seq - n, ",z=-1,C=1,q=2\x1b\\");
  *out += seq;
  return true;
}

// Before the text: the picture sent, placed or removed as the display says.
// The picture lies under the text, so no text cell needs drawing again.
bool kitty_begin(std::string* out, const frame_view& view) {
  const shown_picture& picture = current_picture();
  const bool held = kitty.sent.serial != 0;
  if (view.cleared) {
    // The clear took the image and its placement: it is sent anew when it
    // shows. Deleted by its id all the same, where a terminal kept it
    // through the clear.
    if (held) *out += deletion();
    kitty.sent.serial = 0;
    kitty.placed = false;
  }
  if (!picture.visible || !view.picture_may_show) {
    if (view.leaving && kitty.sent.serial) {
      // The run leaves: the image deleted by its id, data and all.
      *out += deletion();
      kitty.sent.serial = 0;
    } else if (kitty.placed) {
      unplace(out);
    }
    kitty.placed = false;
    return false;
  }
  if (kitty.sent.serial != picture.serial || kitty.sent.cell_width != view.cell_width ||
      kitty.sent.cell_height != view.cell_height) {
    transmit(picture, view, out);
    kitty.placed = false;
  }
  if (!kitty.placed || kitty.first_row != view.first_row || kitty.rows != view.rows) {
    const bool was_placed = kitty.placed;
    kitty.placed = place(view, out);
    if (was_placed && !kitty.placed) unplace(out);
    kitty.first_row = view.first_row;
    kitty.rows = view.rows;
  }
  return false;
}

// Blank cells are black; the picture lies over the cells' backgrounds.
blank_look kitty_blank(int, int, picture_cell*) { return blank_look::plain; }

// Nothing after the text.
void kitty_end(std::string*) {}

// A fresh terminal: it holds no image.
void kitty_reset() { kitty = {}; }

// On a way out without a last frame: the image the terminal holds deleted,
// its data and its placements.
void kitty_take_off(std::string* out) {
  if (kitty.sent.serial) *out += deletion();
}

}  // namespace

const picture_method kitty_picture = {"kitty",   kitty_begin, kitty_blank,   kitty_end,
                                      nullptr,   kitty_reset, kitty_take_off};

}  // namespace tov::machine
