// A small sixel decoder: registers, repeats, carriage returns and new
// lines, painted into a grid that grows with the image.
#include "tests/support/sixel_image.h"

#include <cctype>

namespace tov::testing {

namespace {

// Reads a decimal number at body[*i]; -1 when there is none.
int number(const std::string& body, size_t* i) {
  if (*i >= body.size() || !std::isdigit(static_cast<unsigned char>(body[*i]))) return -1;
  int value = 0;
  while (*i < body.size() && std::isdigit(static_cast<unsigned char>(body[*i])))
    value = value * 10 + (body[(*i)++] - '0');
  return value;
}

}  // namespace

uint32_t sixel_percents(uint32_t rgb) {
  // Adding 255, half the divisor, rounds to nearest: level 128 gives 25855 / 510 = 50 and 255
  // gives 100, so 0xFF8000 becomes 0x643200.
  auto percent = [](uint32_t level) { return (level * 200 + 255) / 510; };  // nearest
  return percent(rgb >> 16 & 0xFF) << 16 | percent(rgb >> 8 & 0xFF) << 8 | percent(rgb & 0xFF);
}

sixel_image decode_sixel(const std::string& body) {
  sixel_image image;
  size_t i = body.find('q');
  if (i == std::string::npos) {
    image.error = "no q";
    return image;
  }
  ++i;
  // Painted pixels, keyed by position, gathered first.
  struct dot {
    int x, y, reg;
  };
  // The row stride is the final width, unknown until the last sixel is read, so dots wait here
  // instead of going straight into pixels.
  std::vector<dot> dots;
  int x = 0, band = 0, reg = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '"') {
      ++i;
      int v[4];
      for (int k = 0; k < 4; ++k) {
        v[k] = number(body, &i);
        if (k < 3 && i < body.size() && body[i] == ';') ++i;
      }
      // The first two numbers are the pixel aspect ratio and are not kept; a missing number is
      // stored as -1.
      image.declared_width = v[2];
      image.declared_height = v[3];
    } else if (c == '#') {
      ++i;
      reg = number(body, &i);
      if (i < body.size() && body[i] == ';') {
        ++i;
        int v[4];
        for (int k = 0; k < 4; ++k) {
          v[k] = number(body, &i);
          if (k < 3 && i < body.size() && body[i] == ';') ++i;
        }
        if (v[0] != 2) {
          image.error = "colour space other than RGB";
          return image;
        }
        // Percents 100, 50, 0 pack to 0x643200, the form sixel_percents returns.
        image.registers[reg] = static_cast<uint32_t>(v[1] << 16 | v[2] << 8 | v[3]);
      }
    } else if (c == '!') {
      ++i;
      const int count = number(body, &i);
      if (i >= body.size() || body[i] < '?' || body[i] > '~' || count < 0) {
        image.error = "bad repeat";
        return image;
      }
      // The six bits are rows from the top down, lowest bit first: 'A' is 65 - 63 = 2, so !3A
      // paints the second row of the band in three columns.
      const int bits = body[i++] - '?';
      for (int k = 0; k < count; ++k, ++x)
        for (int b = 0; b < 6; ++b)
          if (bits >> b & 1) dots.push_back({x, band * 6 + b, reg});
    } else if (c == '$') {
      // The band stays, so a further colour can be laid over the same six rows.
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++i;
    } else if (c >= '?' && c <= '~') {
      const int bits = c - '?';
      for (int b = 0; b < 6; ++b)
        if (bits >> b & 1) dots.push_back({x, band * 6 + b, reg});
      ++x;
      ++i;
    } else {
      image.error = std::string("unexpected byte ") + c;
      return image;
    }
  }
  // Only painted dots count towards the size: unpainted sixels at the right or bottom edge add
  // nothing, and the declared size is not used.
  for (const dot& d : dots) {
    if (d.x + 1 > image.width) image.width = d.x + 1;
    if (d.y + 1 > image.height) image.height = d.y + 1;
  }
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, -1);
  // Dots are replayed in the order read, so the last register painted at a position wins.
  for (const dot& d : dots) image.pixels[static_cast<size_t>(d.y) * image.width + d.x] = d.reg;
  image.ok = true;
  return image;
}

}  // namespace tov::testing
