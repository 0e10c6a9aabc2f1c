// The sixel encoder. Each band of six rows is drawn one colour after
// another, the colours covering most of the band (or spanning most of its
// columns, whichever makes the band shorter) first; a colour's sixels may
// also set the pixels that a colour drawn after it paints over, which lets
// its runs grow long and the repeat counts shrink the band. The work of a
// band keeps to the columns each colour spans, so that a picture of many
// colours costs what its sixels cost, not its colours times its width.
#include "machine/present/sixel_encoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace tov::machine {

namespace {

// The most colours a band is tried in two orders for.
constexpr int few_colours = 16;

// Appends a number in decimal.
void append_number(std::string* out, int n) {
  char digits[12];
  int i = sizeof digits;
  do {
    digits[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  out->append(digits + i, sizeof digits - i);
}

// Appends count sixels of the value bits (0..63), with a repeat count where
// that is shorter.
void append_run(std::string* out, int count, unsigned bits) {
  const char sixel = static_cast<char>('?' + bits);
  if (count > 3) {
    *out += '!';
    append_number(out, count);
    *out += sixel;
  } else {
    out->append(static_cast<size_t>(count), sixel);
  }
}

// The band's sixels of one colour from column x on: own[x] the pixels of
// the colour, allowed[x] those it may also set (its own and the later
// colours'), up to last, the last column holding one of its own pixels.
// Each run takes the fewest bits that every column of it needs, and runs
// as long as they all allow them.
void append_colour(std::string* out, const uint8_t* own, const uint8_t* allowed, int x, int last) {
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

// What one band holds: each colour's sixels (own[c * width + x]), how many
// pixels it has and the first and last column it has them in, and the
// colours present in the order they were met.
struct band_colours {
  int width = 0;
  std::vector<uint8_t> own;
  std::vector<uint8_t> allowed;  // what each colour may set, in the order being written
  std::vector<uint8_t> later;    // the pixels of the colours after the one being planned
  std::array<int, max_sixel_colours> count{}, first{}, last{};
  std::array<int, max_sixel_colours> present{};
  std::array<int, max_sixel_colours> start_column{};  // where each colour in the order being written starts
  int used = 0;

  // Makes room for a picture width pixels wide.
  void start(int w) {
    width = w;
    own.assign(static_cast<size_t>(max_sixel_colours) * w, 0);
    allowed.assign(own.size(), 0);
    later.assign(w, 0);
    count.fill(0);
  }

  // Gathers the band's rows (1 to 6 of them, a row every width pixels).
  void gather(const uint8_t* rows, int row_count) {
    used = 0;
    for (int r = 0; r < row_count; ++r) {
      const uint8_t* row = rows + static_cast<size_t>(r) * width;
      const uint8_t bit = static_cast<uint8_t>(1u << r);
      for (int x = 0; x < width; ++x) {
        const int c = row[x];
        if (count[c]++ == 0) {
          present[used++] = c;
          first[c] = last[c] = x;
        }
        own[static_cast<size_t>(c) * width + x] |= bit;
        if (x > last[c]) last[c] = x;
        if (x < first[c]) first[c] = x;
      }
    }
  }

  // Clears what gather set, for the next band.
  void clear() {
    for (int i = 0; i < used; ++i) {
      const int c = present[i];
      std::fill(&own[static_cast<size_t>(c) * width + first[c]], &own[static_cast<size_t>(c) * width + last[c]] + 1,
                0);
      count[c] = 0;
    }
  }
};

// Appends a band's colours in the given order, each "#n" and its sixels.
// First, from the last colour back, what each may set: its own pixels and
// those of the colours drawn after it (later gathers them). Then the
// colours in order: one whose pixels all lie to the right of the last
// pixel of the one before goes on from there; otherwise a "$" takes it back
// to the band's first column.
void append_band(band_colours& band, const int* order, std::string* out) {
  const int width = band.width;
  int reach = -1;  // the last column later holds anything in
  for (int k = band.used - 1; k >= 0; --k) {
    const int c = order[k];
    const size_t row = static_cast<size_t>(c) * width;
    const uint8_t* mine = &band.own[row];
    uint8_t* allowed = &band.allowed[row];
    const int first = band.first[c], last = band.last[c];
    band.start_column[k] = k > 0 && first > band.last[order[k - 1]] ? band.last[order[k - 1]] + 1 : 0;
    for (int x = band.start_column[k]; x <= last; ++x) allowed[x] = mine[x] | (x <= reach ? band.later[x] : 0);
    // later covers 0..reach; what lies between reach and this colour's
    // first column is cleared as it is taken in.
    for (int x = reach + 1; x < first; ++x) band.later[x] = 0;
    for (int x = first; x <= last; ++x) band.later[x] = static_cast<uint8_t>((x <= reach ? band.later[x] : 0) | mine[x]);
    reach = std::max(reach, last);
  }
  for (int k = 0; k < band.used; ++k) {
    const int c = order[k];
    const size_t row = static_cast<size_t>(c) * width;
    if (k > 0 && band.start_column[k] == 0) *out += '$';
    *out += '#';
    append_number(out, c);
    append_colour(out, &band.own[row], &band.allowed[row], band.start_column[k], band.last[c]);
  }
}

}  // namespace

void encode_sixel(const uint8_t* colours, int width, int height, const uint32_t* palette, int palette_size,
                  std::string* out) {
  palette_size = std::clamp(palette_size, 1, max_sixel_colours);
  std::array<bool, max_sixel_colours> used{};
  for (int i = 0; i < width * height; ++i) used[colours[i]] = true;

  char head[64];
  // P2 = 0: every pixel is set by some colour anyway, and where a terminal
  // leaves bands out it fills them with colour 0 (black) rather than keep
  // the cells' own background there.
  std::snprintf(head, sizeof head, "\x1bP0;0;0q\"1;1;%d;%d", width, height);
  *out += head;
  for (int n = 0; n < palette_size; ++n) {
    if (!used[n]) continue;
    const uint32_t rgb = palette[n];
    char reg[48];
    std::snprintf(reg, sizeof reg, "#%d;2;%u;%u;%u", n, sixel_percent(rgb >> 16 & 0xFF),
                  sixel_percent(rgb >> 8 & 0xFF), sixel_percent(rgb & 0xFF));
    *out += reg;
  }

  // Per band: each colour's sixels, and what the colours after it paint.
  static band_colours band;
  band.start(width);
  std::array<int, max_sixel_colours> by_count{}, by_span{};
  std::string best, band_out;
  for (int top = 0; top < height; top += 6) {
    band.gather(colours + static_cast<size_t>(top) * width, std::min(6, height - top));
    if (top > 0) *out += '-';
    // The colours covering most pixels first; with few colours also those
    // spanning most columns first, and the shorter band kept (with many,
    // that gains a few tenths of a percent for twice the time).
    std::copy_n(band.present.begin(), band.used, by_count.begin());
    std::sort(by_count.begin(), by_count.begin() + band.used);
    std::copy_n(by_count.begin(), band.used, by_span.begin());
    std::stable_sort(by_count.begin(), by_count.begin() + band.used,
                     [&](int a, int b) { return band.count[a] > band.count[b]; });
    if (palette_size > few_colours) {
      append_band(band, by_count.data(), out);
      band.clear();
      continue;
    }
    std::stable_sort(by_span.begin(), by_span.begin() + band.used, [&](int a, int b) {
      const int span_a = band.last[a] - band.first[a], span_b = band.last[b] - band.first[b];
      return span_a != span_b ? span_a > span_b : band.count[a] > band.count[b];
    });
    best.clear();
    for (const int* order : {by_count.data(), by_span.data()}) {
      band_out.clear();
      append_band(band, order, &band_out);
      if (best.empty() || band_out.size() < best.size()) best.swap(band_out);
    }
    *out += best;
    band.clear();
  }
  *out += "\x1b\\";
}

}  // namespace tov::machine
