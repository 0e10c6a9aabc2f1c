// The picture layer fixture and its terminal model.
#include "tests/support/picture_layer_fixture.h"

#include <cstdio>

#include "machine/interrupts_and_ports.h"
#include "machine/pc98/graphics_hardware.h"
#include "machine/present/presenter.h"
#include "platform/graphics.h"

namespace tov::testing {

namespace m = tov::machine;

namespace {

// Paints pictures into the graphics planes, takes the presenter's frames and replays them into a
// model of an 80 by 25 terminal, so that tests look at cells and image strings instead of raw
// bytes. draw() passes a frame to feed(), which splits it into image strings, control sequences
// and text. csi() moves the cursor and sets the colours that feed() then stamps on the cells.
// Cursor, colours and cell contents carry over, so each frame is read against what the earlier
// ones left.
constexpr uint32_t rgb = m::colour_rgb;

}  // namespace

void terminal_model::feed(const std::string& bytes) {
  // Only the marks are reset: a cell this frame does not touch keeps its glyph and colours.
  for (auto& line : cells)
    for (auto& c : line) c.written = false;
  images.clear();
  int written_after = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && (bytes[i + 1] == '_' || bytes[i + 1] == 'P')) {
      size_t end = bytes.find("\x1b\\", i + 2);
      // An unterminated string takes the rest of the frame, and the step past its end then stops
      // the loop.
      if (end == std::string::npos) end = bytes.size();
      images.push_back(bytes.substr(i + 2, end - i - 2));
      written_after = 0;
      i = end + 2;
      continue;
    }
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // ESC [ 3;10H gives the parameters "3;10" and the final byte H; a sequence cut short gives
      // '\0', which csi() ignores.
      size_t j = i + 2;
      while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
      std::string params = bytes.substr(i + 2, j - i - 2);
      csi(params, j < bytes.size() ? bytes[j] : '\0');
      i = j + 1;
      continue;
    }
    size_t n = 1;
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0xF0) n = 4;
    else if (u >= 0xE0) n = 3;
    else if (u >= 0xC0) n = 2;
    // Bytes below 0x20 are skipped without moving the cursor.
    if (u >= 0x20) {
      if (row < 25 && column < 80) {
        screen_cell& cell = cells[row][column];
        cell.glyph = bytes.substr(i, n);
        cell.foreground = fg;
        cell.background = bg;
        cell.written = true;
        ++written_after;
      }
      // The column advances even off the grid: there is no wrap, and text past column 79 is
      // dropped until the cursor is moved.
      ++column;
    }
    i += n;
  }
  cells_after_image.push_back(written_after);
}

void terminal_model::csi(const std::string& params, char final) {
  std::vector<int> p;
  int value = -1;
  // The added ";" closes the last parameter. A parameter without digits counts as 0, so "" gives
  // {0} and "5;" gives {5, 0}.
  for (char ch : params + ";") {
    if (ch == ';') {
      p.push_back(value < 0 ? 0 : value);
      value = -1;
    } else if (ch >= '0' && ch <= '9') {
      value = (value < 0 ? 0 : value * 10) + (ch - '0');
    }
  }
  if (final == 'H') {
    // Positions count from 1 in the sequence and from 0 here: "3;10" is row 2, column 9.
    row = p.size() > 0 && p[0] > 0 ? p[0] - 1 : 0;
    column = p.size() > 1 && p[1] > 0 ? p[1] - 1 : 0;
  } else if (final == 'X') {
    // Erase characters: from the cursor, in the current background.
    const int count = p.empty() || p[0] == 0 ? 1 : p[0];
    // The cursor stays put, and erased cells are marked written without entering the
    // cells_after_image count.
    for (int k = 0; k < count && row < 25 && column + k < 80; ++k) {
      screen_cell& cell = cells[row][column + k];
      cell = screen_cell{};
      cell.background = bg;
      cell.written = true;
    }
  } else if (final == 'J' && params == "2") {
    for (auto& line : cells)
      for (auto& cell : line) cell = screen_cell{};
  } else if (final == 'm') {
    for (size_t k = 0; k < p.size(); ++k) {
      int v = p[k];
      if (v == 0) fg = bg = m::colour_default;
      else if (v >= 30 && v <= 37) fg = static_cast<uint32_t>(v - 30);
      else if (v == 39) fg = m::colour_default;
      else if (v >= 40 && v <= 47) bg = static_cast<uint32_t>(v - 40);
      else if (v == 49) bg = m::colour_default;
      else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
        uint32_t colour = rgb | static_cast<uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
        (v == 38 ? fg : bg) = colour;
        // Skips the mode and the three channels; otherwise a channel of 0 would be taken as a
        // reset of both colours.
        k += 4;
      }
    }
  }
}

void PictureLayer::SetUp() {
  MachineTest::SetUp();
  // 80 by 25 cells of 8 by 16 pixels make 640 by 400, the size of the picture.
  m::presenter_reset(80, 25);
  m::presenter_set_cell_pixels(8, 16);
  graph_set_mode(0x99);  // no mode: the next mode set runs whole
  setup_video();         // graphics on, the standard palette, everything cleared
}

void PictureLayer::TearDown() {
  m::use_picture_layer(m::no_picture);
  MachineTest::TearDown();
}

void PictureLayer::print(const std::string& bytes) {
  run([&] { std::fwrite(bytes.data(), 1, bytes.size(), stdout); });
}

// Bit p of the colour goes to planes[p]: colour 10 (binary 1010) sets the pixels in B000 and E000
// and clears them in the other two. Both ends of each range are included.
void PictureLayer::fill(int x0, int x1, int y0, int y1, int colour) {
  static constexpr uint16_t planes[4] = {0xA800, 0xB000, 0xB800, 0xE000};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0 & ~7; x <= x1; x += 8) {
      // The pixels of this byte inside x0..x1 (the leftmost is bit 7).
      uint8_t inside = 0;
      // For x0 = 5 and x1 = 9 the masks are 0x07 and then 0xC0; bits outside the mask keep their
      // old value.
      for (int bit = 0; bit < 8; ++bit)
        if (x + bit >= x0 && x + bit <= x1) inside |= static_cast<uint8_t>(0x80 >> bit);
      const auto offset = static_cast<uint16_t>(y * 80 + x / 8);
      for (int p = 0; p < 4; ++p) {
        const uint8_t old = m::peek_byte(planes[p], offset);
        m::poke_byte(planes[p], offset,
                     static_cast<uint8_t>(colour & (1 << p) ? old | inside : old & ~inside));
      }
    }
  }
}

void PictureLayer::paint_halves() {
  fill(0, 319, 0, 399, 1);
  fill(320, 639, 0, 399, 10);
  set_palette(10, 0x0F0);  // entry 10 full red
}

void PictureLayer::set_palette(int entry, uint16_t levels) {
  // The entry is selected first, since the three level writes do not name it.
  m::outp(0xA8, static_cast<uint8_t>(entry));
  m::outp(0xAE, static_cast<uint8_t>(levels & 0x0F));
  m::outp(0xAC, static_cast<uint8_t>((levels >> 4) & 0x0F));
  m::outp(0xAA, static_cast<uint8_t>((levels >> 8) & 0x0F));
}

void PictureLayer::paint_noise() {
  static constexpr uint16_t planes[4] = {0xA800, 0xB000, 0xB800, 0xE000};
  uint32_t state = 12345;
  for (int offset = 0; offset < 80 * 400; ++offset)
    for (int p = 0; p < 4; ++p) {
      // The fixed seed makes the same noise on every run; the byte comes from bits 16 to 23
      // because the low bits of such a generator repeat quickly.
      state = state * 1103515245u + 12345u;
      m::poke_byte(planes[p], static_cast<uint16_t>(offset), static_cast<uint8_t>(state >> 16));
    }
  // 5 and 11 are odd, so each channel takes all 16 levels once and no two entries match; entry 3
  // becomes 0xF1C.
  for (int entry = 0; entry < 16; ++entry)
    set_palette(entry, static_cast<uint16_t>(((entry * 5) % 16) << 8 | ((entry * 11) % 16) << 4 |
                                             (15 - entry)));
}

uint32_t PictureLayer::shown_colour(int x, int y) {
  const uint16_t levels = m::colour_levels(m::pixel_colour(x, y));
  // Multiplying by 17 spreads levels 0..15 over 0..255: the word 0x0F0 becomes 0xFF0000.
  return ((levels >> 4) & 15) * 17u << 16 | ((levels >> 8) & 15) * 17u << 8 | (levels & 15) * 17u;
}

std::string PictureLayer::frame() { return m::presenter_frame(); }

std::string PictureLayer::draw() {
  std::string bytes = frame();
  term.feed(bytes);
  return bytes;
}

}  // namespace tov::testing
