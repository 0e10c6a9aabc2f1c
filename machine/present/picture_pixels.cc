// The shown page read through the palette into colour numbers, cached by
// the graphics generation, with the picture's own area and the full-colour
// picture that stands for the planes; the mean colour of a cell; an area of
// the picture scaled to the terminal's cells.
#include "machine/present/picture_pixels.h"

#include <array>
#include <cstring>
#include <vector>

#include "machine/pc98/display_state.h"
#include "machine/pc98/full_colour_layer.h"
#include "machine/pc98/graphics_hardware.h"

namespace tov::machine {

namespace {

constexpr int picture_pixel_count = picture_width * picture_height;
static_assert(picture_cell_width * text_columns == picture_width &&
              picture_cell_height * text_lines == picture_height);
static_assert(picture_width == graphics_width && picture_height == graphics_height);

// A conversion of the shown page.
struct conversion {
  std::array<uint8_t, picture_pixel_count> colours;
  std::array<uint32_t, 16> palette;
  bool full;  // rgb holds the full-colour picture of the planes
  std::array<uint8_t, picture_pixel_count * 3> rgb;
  bool lit;  // some pixel is not black
  int x0, y0, x1, y1;

  bool operator==(const conversion& o) const {
    if (full != o.full) return false;
    return full ? rgb == o.rgb : palette == o.palette && colours == o.colours;
  }
};

// The converted picture and what it was converted from.
struct picture_cache {
  bool converted;           // picture holds a conversion
  uint32_t generation;      // graphics generation it was made from
  uint32_t serial;          // raised when the pixels differ from the last ones
  conversion picture;
  conversion next;          // the conversion in progress
};

picture_cache cache = {};
shown_picture answer = {};

// A 4-bit level as 8 bits (0 -> 0, 15 -> 255).
constexpr uint32_t level8(unsigned level) { return (level & 0x0F) * 17; }

// The area of the pixels that are not black, lit(x, y) telling which are
// not, into out's x0, y0, x1, y1 (empty: x1 <= x0).
template <typename Lit>
void lit_area(conversion* out, Lit lit) {
  out->x0 = picture_width;
  out->y0 = picture_height;
  out->x1 = out->y1 = 0;
  for (int y = 0; y < picture_height; ++y) {
    int first = picture_width, last = -1;
    for (int x = 0; x < picture_width; ++x) {
      if (!lit(x, y)) continue;
      if (first == picture_width) first = x;
      last = x;
    }
    if (last < 0) continue;
    if (first < out->x0) out->x0 = first;
    if (last + 1 > out->x1) out->x1 = last + 1;
    if (y < out->y0) out->y0 = y;
    out->y1 = y + 1;
  }
}

// Converts the shown page into out: colour numbers, palette, and the area
// of the pixels other than black.
void convert(conversion* out) {
  std::array<bool, 16> black{};
  for (int n = 0; n < 16; ++n) {
    const uint16_t levels = colour_levels(n);
    out->palette[n] = level8(levels >> 4) << 16 | level8(levels >> 8) << 8 | level8(levels);
    black[n] = out->palette[n] == 0;
  }
  uint8_t* c = out->colours.data();
  for (int y = 0; y < picture_height; ++y)
    for (int x = 0; x < picture_width; ++x) *c++ = static_cast<uint8_t>(pixel_colour(x, y));
  const uint8_t* full = shown_full_colour();
  out->full = full != nullptr;
  if (out->full) {
    // The full-colour picture's own area, which is what shows: its border
    // is black as the planes' is, but a pixel the 16 colours show black
    // may not be.
    std::memcpy(out->rgb.data(), full, out->rgb.size());
    const uint8_t* rgb = out->rgb.data();
    lit_area(out, [rgb](int x, int y) {
      const uint8_t* p = rgb + (static_cast<size_t>(y) * picture_width + x) * 3;
      return (p[0] | p[1] | p[2]) != 0;
    });
  } else {
    const uint8_t* colours = out->colours.data();
    lit_area(out, [colours, &black](int x, int y) { return !black[colours[y * picture_width + x]]; });
  }
  out->lit = out->x1 > out->x0;
}

}  // namespace

const shown_picture& current_picture() {
  const display_state& d = display();
  if (d.graphics_display_on && (!cache.converted || cache.generation != d.graphics_generation)) {
    convert(&cache.next);
    if (!cache.converted || !(cache.next == cache.picture)) {
      cache.picture = cache.next;
      ++cache.serial;
      if (cache.serial == 0) cache.serial = 1;
    }
    cache.converted = true;
    cache.generation = d.graphics_generation;
  }
  const conversion& p = cache.picture;
  answer = {d.graphics_display_on && cache.converted && p.lit,
            cache.serial,
            p.colours.data(),
            p.palette.data(),
            p.full ? p.rgb.data() : nullptr,
            p.x0,
            p.y0,
            p.x1,
            p.y1};
  return answer;
}

void forget_picture() { cache.converted = false; }

uint32_t picture_cell_mean(int column, int row) {
  uint32_t r = 0, g = 0, b = 0;
  const conversion& p = cache.picture;
  for (int y = row * picture_cell_height; y < (row + 1) * picture_cell_height; ++y) {
    const int first = y * picture_width + column * picture_cell_width;
    for (int x = 0; x < picture_cell_width; ++x) {
      if (p.full) {
        const uint8_t* px = &p.rgb[(first + x) * 3];
        r += px[0];
        g += px[1];
        b += px[2];
        continue;
      }
      const uint32_t rgb = p.palette[p.colours[first + x]];
      r += rgb >> 16;
      g += (rgb >> 8) & 0xFF;
      b += rgb & 0xFF;
    }
  }
  constexpr uint32_t n = picture_cell_width * picture_cell_height;
  return ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
}

namespace {

// The area of pixels (picture_width x picture_height of them, bytes each)
// scaled by nearest pixel as scaled_area says, into out.
template <int bytes>
void scale_pixels(const uint8_t* pixels, int cell_width, int cell_height, int x0, int y0, int width,
                  int height, std::vector<uint8_t>* out) {
  const int span_width = text_columns * cell_width;
  const int span_height = text_lines * cell_height;
  std::vector<int> source_x(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) source_x[x] = bytes * scaled_source(x0 + x, span_width, picture_width);
  out->resize(static_cast<size_t>(width) * height * bytes);
  uint8_t* to = out->data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + scaled_source(y0 + y, span_height, picture_height) * picture_width * bytes;
    for (int x = 0; x < width; ++x, to += bytes) {
      const uint8_t* px = row + source_x[x];
      for (int i = 0; i < bytes; ++i) to[i] = px[i];
    }
  }
}

}  // namespace

void scaled_area(const shown_picture& picture, int cell_width, int cell_height, int x0, int y0,
                 int width, int height, std::vector<uint8_t>* colours) {
  scale_pixels<1>(picture.colours, cell_width, cell_height, x0, y0, width, height, colours);
}

void scaled_rgb_area(const shown_picture& picture, int cell_width, int cell_height, int x0, int y0,
                     int width, int height, std::vector<uint8_t>* rgb) {
  scale_pixels<3>(picture.rgb, cell_width, cell_height, x0, y0, width, height, rgb);
}

}  // namespace tov::machine
