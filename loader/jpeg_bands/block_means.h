// The means of a JPEG block's cells straight from its coefficients: the
// inverse DCT averaged over each cell, so that a block becomes 1, 2 x 2 or
// up to 4 x 4 samples without its 64 pixels being made. The mean of a
// quarter needs only the frequencies 0, 1, 3, 5 and 7 each way (the even
// ones cancel over a half), which the quarter sums gather as the
// coefficients are decoded.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace tov::loader {

// A component's weights: each coefficient's (natural order) share in the
// means of its blocks' cells, its quantisation step included.
struct cell_weights {
  int across, down;  // cells of a block each way: 1, 2 or 4
  // In the four quarters' means (the DC value's share in every mean,
  // whatever the number of cells).
  std::array<float, 64> quarter_weight;
  // Across each cell for each coefficient, and down each cell for each
  // frequency.
  std::array<std::array<float, 4>, 64> cell_across;
  std::array<std::array<float, 4>, 8> cell_down;
};

// Fills the weights for blocks of across x down cells quantised by
// quantval (natural order).
void make_cell_weights(const uint16_t* quantval, int across, int down, cell_weights& w);

// Where each coefficient (natural order) counts in a block's quarter sums:
// 0 the DC value, 1 odd across only, 2 odd down only, 3 odd both ways, 4
// nowhere (an even frequency but 0, which cancels over a half).
constexpr std::array<uint8_t, 64> make_quarter_groups() {
  std::array<uint8_t, 64> group{};
  for (int n = 0; n < 64; ++n) {
    const int u = n % 8, v = n / 8;
    const bool across = u % 2 == 1, down = v % 2 == 1;
    if ((u != 0 && !across) || (v != 0 && !down)) group[n] = 4;
    else group[n] = static_cast<uint8_t>((across ? 1 : 0) + (down ? 2 : 0));
  }
  return group;
}
inline constexpr std::array<uint8_t, 64> quarter_group = make_quarter_groups();

// A sample from a mean: rounded and held to 0..255.
inline uint8_t sample_of(float mean) {
  int v = static_cast<int>(mean + 128.5f);  // below zero it is held to 0 anyway
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Red, green and blue from luma and chroma samples, rounded as libjpeg
// rounds them.
inline void ycc_to_rgb(int luma, int cb, int cr, int& r, int& g, int& b) {
  cb -= 128;
  cr -= 128;
  r = std::clamp(luma + ((91881 * cr + 32768) >> 16), 0, 255);
  g = std::clamp(luma + ((-22554 * cb - 46802 * cr + 32768) >> 16), 0, 255);
  b = std::clamp(luma + ((116130 * cb + 32768) >> 16), 0, 255);
}

// A block's four quarter means into out (a row of two, then the next at
// stride) from its quarter sums: odd frequencies count against the right
// and the lower quarters.
inline void quarter_means(const float* sums, uint8_t* out, int stride) {
  const float even = sums[0], across = sums[1], down = sums[2], both = sums[3];
  out[0] = sample_of(even + across + down + both);
  out[1] = sample_of(even - across + down - both);
  out[stride] = sample_of(even + across - down - both);
  out[stride + 1] = sample_of(even - across - down + both);
}

// The means of a block's cells, w.across by w.down of them, into out with
// stride, from its coefficients (natural order); last is the zigzag index
// of the last coefficient, past which all are zero.
void cell_means(const int* coef, int last, const cell_weights& w, uint8_t* out, int stride);

}  // namespace tov::loader
