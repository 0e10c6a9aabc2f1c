// Palette choice: a histogram of 5 bits a channel, median cut over its
// filled cells, a few rounds of moving each colour to the mean of its
// nearest cells, then the same with the colours held on 4-bit levels, and
// last the colours moved out toward the picture's extremes.
#include "loader/colours/palette_choice.h"

#include <algorithm>

namespace tov::loader {

namespace {

// Histogram cells: 5 bits of red, green, blue.
constexpr int cell_bits = 5;
constexpr int cell_count = 1 << (3 * cell_bits);

// One histogram cell: how many pixels fell in it and the sums of their
// channels, so that its colour is their mean and not the cell's middle.
struct cell {
  uint32_t count;
  uint32_t r, g, b;
};

// A filled cell as a weighted colour.
struct point {
  float c[3];   // red, green, blue, 0..255
  float weight;  // pixels
};

// A box of points (a range of the point table) in the median cut.
struct box {
  int begin, end;
  float error;  // weighted squared spread of its points
  int axis;     // channel of the largest spread
};

// Rounds of moving the colours freely, then on 4-bit levels. Few: a
// palette moved all the way to the pixels' means keeps away from the
// picture's extremes, which dithering needs to reach them.
constexpr int free_rounds = 2;
constexpr int level_rounds = 2;

constexpr float channel_weight[3] = {weight_red, weight_green, weight_blue};

// The histogram and its points, held between pictures.
std::array<cell, cell_count> cells;
std::array<point, cell_count> points;
std::array<int, cell_count> nearest;  // centre of each point
std::array<float, cell_count> cost;   // weighted distance from it, this round

// A channel's value on the nearest 4-bit level.
float on_level(float value) { return static_cast<float>(std::clamp(static_cast<int>(value / 17 + 0.5f), 0, 15) * 17); }

// Whether centre k has the colour of a centre before it.
bool repeats(const float (*centres)[3], int k) {
  for (int j = 0; j < k; ++j)
    if (centres[j][0] == centres[k][0] && centres[j][1] == centres[k][1] && centres[j][2] == centres[k][2]) return true;
  return false;
}

// Weighted squared distance of a point's colour from a centre.
float distance(const float* a, const float* b) {
  float dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return channel_weight[0] * dr * dr + channel_weight[1] * dg * dg + channel_weight[2] * db * db;
}

// Fills in a box's spread and the channel to split it along.
void measure(box& b) {
  double w = 0, sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
  for (int i = b.begin; i < b.end; ++i) {
    const point& p = points[i];
    w += p.weight;
    for (int c = 0; c < 3; ++c) {
      sum[c] += p.weight * p.c[c];
      sq[c] += p.weight * p.c[c] * p.c[c];
    }
  }
  b.error = 0;
  b.axis = 0;
  float best = -1;
  for (int c = 0; c < 3; ++c) {
    double spread = (sq[c] - sum[c] * sum[c] / w) * channel_weight[c];
    if (spread < 0) spread = 0;
    b.error += static_cast<float>(spread);
    if (spread > best) {
      best = static_cast<float>(spread);
      b.axis = c;
    }
  }
  if (b.end - b.begin < 2) b.error = 0;
}

// The weighted mean colour of a range of points.
void mean_of(int begin, int end, float* out) {
  double w = 0, sum[3] = {0, 0, 0};
  for (int i = begin; i < end; ++i) {
    w += points[i].weight;
    for (int c = 0; c < 3; ++c) sum[c] += points[i].weight * points[i].c[c];
  }
  for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(sum[c] / w);
}

// Splits the point table into at most wanted boxes, the box of the largest
// spread first, each at the weighted median of its widest channel; the
// centres are the boxes' means.
int median_cut(int point_count, int wanted, float (*centres)[3]) {
  std::array<box, max_colours> boxes;
  int count = 1;
  boxes[0] = box{0, point_count, 0, 0};
  measure(boxes[0]);
  while (count < wanted) {
    int pick = 0;
    for (int i = 1; i < count; ++i)
      if (boxes[i].error > boxes[pick].error) pick = i;
    box& b = boxes[pick];
    if (b.error <= 0) break;
    const int axis = b.axis;
    std::sort(points.begin() + b.begin, points.begin() + b.end,
              [axis](const point& x, const point& y) { return x.c[axis] < y.c[axis]; });
    double total = 0;
    for (int i = b.begin; i < b.end; ++i) total += points[i].weight;
    double half = 0;
    int split = b.begin + 1;
    for (int i = b.begin; i < b.end - 1; ++i) {
      half += points[i].weight;
      split = i + 1;
      if (half * 2 >= total) break;
    }
    boxes[count] = box{split, b.end, 0, 0};
    b.end = split;
    measure(b);
    measure(boxes[count]);
    ++count;
  }
  for (int i = 0; i < count; ++i) mean_of(boxes[i].begin, boxes[i].end, centres[i]);
  return count;
}

// One round of moving the centres from first on to the weighted mean of
// the points nearest to them; a centre that no point is nearest to moves
// to the point farthest from its own centre. On 4-bit levels (snap), a
// centre that falls on the levels of another moves to the levels of the
// points worst served instead, so that no colour of the limit is lost.
// Returns whether any point changed its centre.
bool refine(int point_count, int centre_count, int first, float (*centres)[3], bool snap) {
  bool changed = false;
  double sum[max_colours][4] = {};
  float worst = -1;
  int worst_point = 0;
  for (int i = 0; i < point_count; ++i) {
    const point& p = points[i];
    int best = 0;
    float best_distance = distance(p.c, centres[0]);
    for (int k = 1; k < centre_count; ++k) {
      float d = distance(p.c, centres[k]);
      if (d < best_distance) {
        best_distance = d;
        best = k;
      }
    }
    if (nearest[i] != best) changed = true;
    nearest[i] = best;
    for (int c = 0; c < 3; ++c) sum[best][c] += p.weight * p.c[c];
    sum[best][3] += p.weight;
    cost[i] = best_distance * p.weight;
    if (cost[i] > worst) {
      worst = cost[i];
      worst_point = i;
    }
  }
  for (int k = first; k < centre_count; ++k) {
    float* centre = centres[k];
    if (sum[k][3] > 0) {
      for (int c = 0; c < 3; ++c) centre[c] = static_cast<float>(sum[k][c] / sum[k][3]);
    } else {
      for (int c = 0; c < 3; ++c) centre[c] = points[worst_point].c[c];
      changed = true;
    }
    if (snap)
      for (int c = 0; c < 3; ++c) centre[c] = on_level(centre[c]);
  }
  if (!snap) return changed;
  for (int k = first; k < centre_count; ++k) {
    while (repeats(centres, k)) {
      int pick = -1;
      for (int i = 0; i < point_count; ++i)
        if (cost[i] > 0 && (pick < 0 || cost[i] > cost[pick])) pick = i;
      if (pick < 0) break;  // no point left that another colour would serve better
      cost[pick] = 0;
      for (int c = 0; c < 3; ++c) centres[k][c] = on_level(points[pick].c[c]);
      changed = true;
    }
  }
  return changed;
}

// Moves each colour that stands for a spread of points out toward the
// points beyond it, seen from the picture's mean colour. A colour that is
// the mean of its points lies inside them, so the colours together span
// less than the picture does and dithering cannot reach its most vivid,
// darkest and lightest parts (a gradient's corners lose their colour). The
// colour moves to the mean of its points that lie farther out than itself,
// by the cube of the share its other points have beside its largest: a
// colour of one point, or of a flat area with a few pixels of its edges,
// stays where it is.
void reach_out(int point_count, int centre_count, int first, float (*centres)[3]) {
  double total = 0, sum[3] = {0, 0, 0};
  for (int i = 0; i < point_count; ++i) {
    total += points[i].weight;
    for (int c = 0; c < 3; ++c) sum[c] += points[i].weight * points[i].c[c];
  }
  float mean[3];
  for (int c = 0; c < 3; ++c) mean[c] = static_cast<float>(sum[c] / total);
  for (int k = first; k < centre_count; ++k) {
    float* centre = centres[k];
    float direction[3];  // from the mean out through the centre, weighted
    for (int c = 0; c < 3; ++c) direction[c] = (centre[c] - mean[c]) * channel_weight[c];
    auto outward = [&](const float* colour) {
      float along = 0;
      for (int c = 0; c < 3; ++c) along += (colour[c] - mean[c]) * direction[c];
      return along;
    };
    const float own = outward(centre);
    double outer = 0, outer_sum[3] = {0, 0, 0};
    float weight = 0, largest = 0;
    for (int i = 0; i < point_count; ++i) {
      if (nearest[i] != k) continue;
      const point& p = points[i];
      weight += p.weight;
      largest = std::max(largest, p.weight);
      if (outward(p.c) <= own) continue;
      outer += p.weight;
      for (int c = 0; c < 3; ++c) outer_sum[c] += p.weight * p.c[c];
    }
    if (outer <= 0) continue;
    const float spread = 1 - largest / weight;
    const float share = spread * spread * spread;
    for (int c = 0; c < 3; ++c) {
      const float outer_mean = static_cast<float>(outer_sum[c] / outer);
      centre[c] = on_level(centre[c] + share * (outer_mean - centre[c]));
    }
  }
}

}  // namespace

void choose_palette(const fitted_picture& picture, int colour_limit, bool keep_black, chosen_palette& out) {
  out.count = 0;
  colour_limit = std::clamp(colour_limit, 1, max_colours);
  cells.fill(cell{0, 0, 0, 0});
  // Every pixel is counted: a count of some of them misses a colour that
  // few pixels have, and one in a regular pattern (a checker of two
  // colours, the way pictures of 16 colours mix their shades) whole.
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* p = picture.rgb.data() + ((picture.top + y) * screen_width + picture.left) * 3;
    for (int x = 0; x < picture.width; ++x, p += 3) {
      cell& c = cells[(p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3];
      ++c.count;
      c.r += p[0];
      c.g += p[1];
      c.b += p[2];
    }
  }
  int point_count = 0;
  for (const cell& c : cells)
    if (c.count) {
      float w = static_cast<float>(c.count);
      points[point_count++] = point{{c.r / w, c.g / w, c.b / w}, w};
    }

  float centres[max_colours][3];
  int first = 0;
  if (keep_black) {
    centres[0][0] = centres[0][1] = centres[0][2] = 0;
    first = 1;
  }
  int count = first;
  if (point_count > 0 && colour_limit > first)
    count += median_cut(point_count, colour_limit - first, centres + first);
  if (point_count > 0) {
    nearest.fill(-1);
    for (int round = 0; round < free_rounds && refine(point_count, count, first, centres, false); ++round) {
    }
    // The same on 4-bit levels: the colours the palette can show.
    for (int round = 0; round < level_rounds && refine(point_count, count, first, centres, true); ++round) {
    }
    reach_out(point_count, count, first, centres);
  }
  // The colours, each once.
  for (int k = 0; k < count; ++k) {
    palette_colour c{static_cast<uint8_t>(on_level(centres[k][0])), static_cast<uint8_t>(on_level(centres[k][1])),
                     static_cast<uint8_t>(on_level(centres[k][2]))};
    bool seen = false;
    for (int i = 0; i < out.count; ++i)
      seen |= out.colours[i].r == c.r && out.colours[i].g == c.g && out.colours[i].b == c.b;
    if (!seen) out.colours[out.count++] = c;
  }
}

}  // namespace tov::loader
