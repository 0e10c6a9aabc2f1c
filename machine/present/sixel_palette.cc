// Choosing a full-colour picture's registers: the colour cube of a
// histogram of 5 bits a channel cut in two again and again, always the box
// of the largest spread, each at the place that leaves the two halves the
// least spread (running sums of the histogram's weights, channel sums and
// squares make every box's figures a few look-ups), and each box's colour
// moved out toward the picture's extremes. A cell weighs its pixel count to
// the power 3/4, not the count itself: colours spent on the most crowded
// cells go to the less crowded ones, which the dithering then reaches with
// smaller steps. Both make each pixel alone a little farther from its
// register and the dithered picture nearer the photograph (the colour
// benchmark's figures).
#include "machine/present/sixel_palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tov::machine {

namespace {

// Histogram cells: 5 bits of red, green, blue, with a plane of zeros below
// each channel's first level for the running sums.
constexpr int cell_bits = 5;
constexpr int side = (1 << cell_bits) + 1;
constexpr int cube_cells = side * side * side;

// The power of a cell's pixel count that it weighs.
constexpr double count_power = 0.75;

constexpr int at(int r, int g, int b) { return (r * side + g) * side + b; }

// The histogram, then its running sums: at(r, g, b) holds those of every
// cell up to r, g, b. Pixels are counted in counts; the rest is weighted.
struct moments {
  std::array<int32_t, cube_cells> counts;
  std::array<int32_t, cube_cells> red, green, blue;  // channel sums of the pixels
  std::array<double, cube_cells> weight, r, g, b, squares;
};
moments sums;

// A box of the cube: lower bounds excluded, upper included.
struct box {
  int r0, r1, g0, g1, b0, b1;
};

// The figures of a box: weight, weighted channel sums, squares.
struct box_sums {
  double weight, r, g, b, squares;
};

// One running sum over a box.
double volume(const box& x, const std::array<double, cube_cells>& m) {
  return m[at(x.r1, x.g1, x.b1)] - m[at(x.r1, x.g1, x.b0)] - m[at(x.r1, x.g0, x.b1)] + m[at(x.r1, x.g0, x.b0)] -
         m[at(x.r0, x.g1, x.b1)] + m[at(x.r0, x.g1, x.b0)] + m[at(x.r0, x.g0, x.b1)] - m[at(x.r0, x.g0, x.b0)];
}

box_sums sums_of(const box& x) {
  return {volume(x, sums.weight), volume(x, sums.r), volume(x, sums.g), volume(x, sums.b), volume(x, sums.squares)};
}

// The squared channel sums over the weight: what a box's colour takes back
// of its squares.
double explained(const box_sums& s) { return (s.r * s.r + s.g * s.g + s.b * s.b) / s.weight; }

// The spread of a box: the weighted squared distance of its pixels from
// their mean.
double spread(const box& x) {
  const box_sums s = sums_of(x);
  if (s.weight <= 0) return 0;
  return std::max(0.0, s.squares - explained(s));
}

// The bound of box x along channel (0 red, 1 green, 2 blue): its lower or
// its upper one.
int& bound(box& x, int channel, bool upper) {
  if (channel == 0) return upper ? x.r1 : x.r0;
  if (channel == 1) return upper ? x.g1 : x.g0;
  return upper ? x.b1 : x.b0;
}

// The best cut of a box along one channel: the upper bound of its lower
// half, or -1; the figure it leaves (the larger the better) in best.
int best_cut(const box& x, int channel, const box_sums& whole, double* best) {
  box half = x;
  const int low = bound(half, channel, false), high = bound(half, channel, true);
  int cut = -1;
  *best = 0;
  for (int level = low + 1; level < high; ++level) {
    bound(half, channel, true) = level;
    const box_sums h = sums_of(half);
    const box_sums rest = {whole.weight - h.weight, whole.r - h.r, whole.g - h.g, whole.b - h.b, 0};
    if (h.weight <= 0 || rest.weight <= 0) continue;
    const double figure = explained(h) + explained(rest);
    if (figure > *best) {
      *best = figure;
      cut = level;
    }
  }
  return cut;
}

// Cuts a in two where the halves' spread is least, the upper half into b;
// false when a cannot be cut.
bool cut_box(box* a, box* b) {
  const box_sums whole = sums_of(*a);
  double figure[3];
  int cut[3];
  for (int c = 0; c < 3; ++c) cut[c] = best_cut(*a, c, whole, &figure[c]);
  int channel = 0;
  for (int c = 1; c < 3; ++c)
    if (figure[c] > figure[channel]) channel = c;
  if (cut[channel] < 0) return false;
  *b = *a;
  bound(*a, channel, true) = bound(*b, channel, false) = cut[channel];
  return true;
}

// Adds the running sums of array m along one channel (the step between
// cells next to each other along it).
void run_along(std::array<double, cube_cells>& m, int step) {
  for (int r = 1; r < side; ++r)
    for (int g = 1; g < side; ++g)
      for (int b = 1; b < side; ++b) m[at(r, g, b)] += m[at(r, g, b) - step];
}

// Counts the pixels into the histogram, weighs its cells and makes the
// running sums.
void count_pixels(const uint8_t* rgb, int width, int height, int stride) {
  std::memset(static_cast<void*>(&sums), 0, sizeof sums);
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = rgb + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += 3) {
      const int i = at((p[0] >> (8 - cell_bits)) + 1, (p[1] >> (8 - cell_bits)) + 1, (p[2] >> (8 - cell_bits)) + 1);
      ++sums.counts[i];
      sums.red[i] += p[0];
      sums.green[i] += p[1];
      sums.blue[i] += p[2];
      sums.squares[i] += p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    }
  }
  for (int i = 0; i < cube_cells; ++i) {
    if (!sums.counts[i]) continue;
    const double n = sums.counts[i];
    const double w = std::pow(n, count_power);
    sums.weight[i] = w;
    sums.r[i] = sums.red[i] * w / n;
    sums.g[i] = sums.green[i] * w / n;
    sums.b[i] = sums.blue[i] * w / n;
    sums.squares[i] *= w / n;
  }
  for (auto* m : {&sums.weight, &sums.r, &sums.g, &sums.b, &sums.squares}) {
    run_along(*m, 1);
    run_along(*m, side);
    run_along(*m, side * side);
  }
}

// Moves a box's colour (its mean) out to the mean of the box's cells that
// lie farther out than it, seen from the picture's mean colour. Means lie
// inside their pixels, so the means of all boxes span less than the picture
// does, and dithering cannot reach its darkest, lightest and most vivid
// parts (a picture's corners of the colour cube lose their colour); from
// colours moved out it reaches them, and every part comes nearer.
void reach_out(const box& x, const double* mean, double* centre) {
  double direction[3];
  for (int c = 0; c < 3; ++c) direction[c] = centre[c] - mean[c];
  double own = 0;
  for (int c = 0; c < 3; ++c) own += (centre[c] - mean[c]) * direction[c];
  double outer = 0, outer_sum[3] = {0, 0, 0};
  for (int r = x.r0 + 1; r <= x.r1; ++r)
    for (int g = x.g0 + 1; g <= x.g1; ++g)
      for (int b = x.b0 + 1; b <= x.b1; ++b) {
        const int i = at(r, g, b);
        const double n = sums.counts[i];
        if (n <= 0) continue;
        const double along = (sums.red[i] / n - mean[0]) * direction[0] + (sums.green[i] / n - mean[1]) * direction[1] +
                             (sums.blue[i] / n - mean[2]) * direction[2];
        if (along <= own) continue;
        outer += n;
        outer_sum[0] += sums.red[i];
        outer_sum[1] += sums.green[i];
        outer_sum[2] += sums.blue[i];
      }
  if (outer <= 0) return;
  for (int c = 0; c < 3; ++c) centre[c] = outer_sum[c] / outer;
}

// A channel on the registers' percent steps.
uint32_t on_step(double value) {
  const unsigned v = static_cast<unsigned>(std::clamp(value + 0.5, 0.0, 255.0));
  return sixel_level(sixel_percent(v));
}

}  // namespace

void choose_sixel_palette(const uint8_t* rgb, int width, int height, int stride, int limit,
                          sixel_palette* out) {
  out->count = 0;
  if (width <= 0 || height <= 0) return;
  limit = std::clamp(limit, 1, max_sixel_colours);
  count_pixels(rgb, width, height, stride);

  std::array<box, max_sixel_colours> boxes;
  std::array<double, max_sixel_colours> spreads;
  boxes[0] = {0, side - 1, 0, side - 1, 0, side - 1};
  spreads[0] = spread(boxes[0]);
  int count = 1;
  while (count < limit) {
    int next = 0;
    for (int i = 1; i < count; ++i)
      if (spreads[i] > spreads[next]) next = i;
    if (spreads[next] <= 0) break;
    if (!cut_box(&boxes[next], &boxes[count])) {
      spreads[next] = 0;
      continue;
    }
    spreads[next] = spread(boxes[next]);
    spreads[count] = spread(boxes[count]);
    ++count;
  }

  // The boxes' means, moved out toward the picture's extremes, on the
  // registers' steps, each colour once.
  double total = 0, mean[3] = {0, 0, 0};
  for (int i = 0; i < cube_cells; ++i) {
    total += sums.counts[i];
    mean[0] += sums.red[i];
    mean[1] += sums.green[i];
    mean[2] += sums.blue[i];
  }
  for (double& m : mean) m /= total;
  for (int i = 0; i < count; ++i) {
    const box_sums s = sums_of(boxes[i]);
    if (s.weight <= 0) continue;
    double centre[3] = {s.r / s.weight, s.g / s.weight, s.b / s.weight};
    reach_out(boxes[i], mean, centre);
    const uint32_t c = on_step(centre[0]) << 16 | on_step(centre[1]) << 8 | on_step(centre[2]);
    if (std::find(out->colours.begin(), out->colours.begin() + out->count, c) == out->colours.begin() + out->count)
      out->colours[out->count++] = c;
  }
  // The darkest first: register 0 is the colour a terminal fills what it
  // leaves out of a sixel image with (sixel_encoder.cc).
  auto brightness = [](uint32_t c) { return 3 * (c >> 16 & 0xFF) + 6 * (c >> 8 & 0xFF) + (c & 0xFF); };
  const auto darkest = std::min_element(out->colours.begin(), out->colours.begin() + out->count,
                                        [&](uint32_t a, uint32_t b) { return brightness(a) < brightness(b); });
  if (out->count > 0) std::iter_swap(out->colours.begin(), darkest);
}

nearest_colour::nearest_colour(const sixel_palette& palette) : count_(palette.count) {
  for (int k = 0; k < count_; ++k) {
    const uint32_t c = palette.colours[k];
    sorted_[k] = {static_cast<int16_t>(c >> 16 & 0xFF), static_cast<int16_t>(c >> 8 & 0xFF),
                  static_cast<int16_t>(c & 0xFF), static_cast<uint8_t>(k)};
  }
  std::sort(sorted_.begin(), sorted_.begin() + count_, [](const entry& a, const entry& b) { return a.g < b.g; });
  for (int i = 0; i < count_; ++i) position_[sorted_[i].index] = static_cast<uint8_t>(i);
  int k = 0;
  for (int g = 0; g <= 256; ++g) {
    while (k < count_ && sorted_[k].g < g) ++k;
    first_with_green_[g] = static_cast<int16_t>(k);
  }
}

int nearest_colour::find(int r, int g, int b, int hint) const {
  if (count_ <= 0) return 0;
  int best = 0, best_distance = 1 << 30;
  auto consider = [&](const entry& e) {
    const int dr = r - e.r, dg = g - e.g, db = b - e.b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = e.index;
    }
  };
  if (hint >= 0 && hint < count_) consider(sorted_[position_[hint]]);
  // Upward from the first of green >= g, downward from the one before it,
  // each until green alone is as far as the best so far.
  const int start = first_with_green_[std::clamp(g, 0, 256)];
  for (int i = start; i < count_; ++i) {
    const int dg = sorted_[i].g - g;
    if (dg * dg >= best_distance) break;
    consider(sorted_[i]);
  }
  for (int i = start - 1; i >= 0; --i) {
    const int dg = g - sorted_[i].g;
    if (dg * dg >= best_distance) break;
    consider(sorted_[i]);
  }
  return best;
}

}  // namespace tov::machine
