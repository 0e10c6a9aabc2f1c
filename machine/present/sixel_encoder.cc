// The sixel encoder. Each band of six rows is drawn one colour after
// another, the colours covering most of the band (or spanning most of its
// columns, whichever makes the band shorter) first; a colour's sixels may
// also set the pixels that a colour drawn after it paints over, which lets
// its runs grow long and the repeat counts shrink the band.
#include "machine/present/sixel_encoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace tov::machine {

namespace {

constexpr int colour_count = 16;

// Appends count sixels of the value bits (0..63), with a repeat count where
// that is shorter.
void append_run(std::string* out, int count, unsigned bits) {
  const char sixel = static_cast<char>('?' + bits);
  if (count > 3) {
    char repeat[16];
    std::snprintf(repeat, sizeof repeat, "!%d", count);
    *out += repeat;
    *out += sixel;
  } else {
    out->append(static_cast<size_t>(count), sixel);
  }
}

// The band's sixels of one colour: own[x] the pixels of the colour, allowed[x]
// those it may also set (its own and the later colours'), up to last, the
// last column holding one of its own pixels. Each run takes the fewest bits
// that every column of it needs, and runs as long as they all allow them.
void append_colour(std::string* out, const uint8_t* own, const uint8_t* allowed, int last) {
  int x = 0;
  while (x <= last) {
    unsigned needed = own[x], permitted = allowed[x];
    int end = x + 1;
    while (end <= last && ((needed | own[end]) & ~(permitted & allowed[end])) == 0) {
      needed |= own[end];
      permitted &= allowed[end];
      ++end;
    }
    append_run(out, end - x, needed);
    x = end;
  }
}

// Appends a band's colours in order (each "#n" and its sixels, "$" between
// them): later[x] gathers, from the last colour back, the pixels of the
// colours drawn after the current one, which it may also set.
void append_band(const std::vector<uint8_t>& own, const std::array<int, 16>& order, int count,
                 const std::array<int, 16>& last, int width, std::vector<uint8_t>* later,
                 std::vector<uint8_t>* allowed, std::string* out) {
  std::array<std::string, 16> parts;
  std::fill(later->begin(), later->end(), 0);
  for (int k = count - 1; k >= 0; --k) {
    const uint8_t* mine = &own[static_cast<size_t>(order[k]) * width];
    for (int x = 0; x < width; ++x) (*allowed)[x] = mine[x] | (*later)[x];
    char select[8];
    std::snprintf(select, sizeof select, "#%d", order[k]);
    parts[k] = select;
    append_colour(&parts[k], mine, allowed->data(), last[order[k]]);
    for (int x = 0; x < width; ++x) (*later)[x] |= mine[x];
  }
  for (int k = 0; k < count; ++k) {
    if (k > 0) *out += '$';
    *out += parts[k];
  }
}

}  // namespace

void encode_sixel(const uint8_t* colours, int width, int height, const uint32_t* palette,
                  std::string* out) {
  std::array<bool, colour_count> used{};
  for (int i = 0; i < width * height; ++i) used[colours[i] & 0x0F] = true;

  char head[64];
  // P2 = 0: every pixel is set by some colour anyway, and where a terminal
  // leaves bands out it fills them with colour 0 (black) rather than keep
  // the cells' own background there.
  std::snprintf(head, sizeof head, "\x1bP0;0;0q\"1;1;%d;%d", width, height);
  *out += head;
  for (int n = 0; n < colour_count; ++n) {
    if (!used[n]) continue;
    const uint32_t rgb = palette[n];
    char reg[48];
    std::snprintf(reg, sizeof reg, "#%d;2;%u;%u;%u", n, ((rgb >> 16 & 0xFF) * 100 + 127) / 255,
                  ((rgb >> 8 & 0xFF) * 100 + 127) / 255, ((rgb & 0xFF) * 100 + 127) / 255);
    *out += reg;
  }

  // Per band: each colour's sixels, and what the colours after it paint.
  std::vector<uint8_t> own(static_cast<size_t>(colour_count) * width);
  std::vector<uint8_t> later(width), allowed(width);
  for (int band = 0; band < height; band += 6) {
    std::fill(own.begin(), own.end(), 0);
    std::array<int, colour_count> count{}, last{};
    last.fill(-1);
    const int rows = std::min(6, height - band);
    for (int r = 0; r < rows; ++r) {
      const uint8_t* row = colours + static_cast<size_t>(band + r) * width;
      for (int x = 0; x < width; ++x) {
        const int c = row[x] & 0x0F;
        own[static_cast<size_t>(c) * width + x] |= static_cast<uint8_t>(1u << r);
        ++count[c];
        if (x > last[c]) last[c] = x;
      }
    }
    std::array<int, colour_count> present{};
    int used_count = 0;
    std::array<int, colour_count> first{};
    first.fill(width);
    for (int c = 0; c < colour_count; ++c) {
      if (!count[c]) continue;
      present[used_count++] = c;
      for (int x = 0; x < width; ++x)
        if (own[static_cast<size_t>(c) * width + x]) {
          first[c] = x;
          break;
        }
    }
    // Two orders, the shorter band kept: the colours covering most pixels
    // first, or those spanning most columns first.
    std::array<int, colour_count> by_count = present, by_span = present;
    std::stable_sort(by_count.begin(), by_count.begin() + used_count,
                     [&](int a, int b) { return count[a] > count[b]; });
    std::stable_sort(by_span.begin(), by_span.begin() + used_count, [&](int a, int b) {
      const int span_a = last[a] - first[a], span_b = last[b] - first[b];
      return span_a != span_b ? span_a > span_b : count[a] > count[b];
    });
    std::string best, band_out;
    for (const std::array<int, colour_count>* order : {&by_count, &by_span}) {
      band_out.clear();
      append_band(own, *order, used_count, last, width, &later, &allowed, &band_out);
      if (best.empty() || band_out.size() < best.size()) best.swap(band_out);
    }
    if (band > 0) *out += '-';
    *out += best;
  }
  *out += "\x1b\\";
}

}  // namespace tov::machine
