// Cell means of JPEG blocks: the weights of each frequency over a cell,
// and the sums across then down.
#include "loader/jpeg_bands/block_means.h"

#include <cmath>

#include "loader/jpeg_bands/jpeg_huffman.h"

namespace tov::loader {

namespace {

// For each zigzag index, the highest frequency across and down among the
// coefficients up to it: where a block's sums can stop.
struct frequency_bounds {
  std::array<uint8_t, 64> across, down;
};
constexpr frequency_bounds make_bounds() {
  frequency_bounds f{};
  int u = 0, v = 0;
  for (int k = 0; k < 64; ++k) {
    u = std::max(u, natural_order[k] % 8);
    v = std::max(v, natural_order[k] / 8);
    f.across[k] = static_cast<uint8_t>(u);
    f.down[k] = static_cast<uint8_t>(v);
  }
  return f;
}
constexpr frequency_bounds bounds = make_bounds();

// The inverse DCT's factor of frequency u averaged over cell number cell
// of cells (1, 2 or 4) across the block: 1 / 2 times C(u) (1 / sqrt(2)
// for u = 0, else 1) times the mean of cos((2x + 1) u pi / 16) over the
// cell's pixels.
double cell_cosine(int u, int cell, int cells) {
  const int width = 8 / cells;
  double sum = 0;
  for (int x = cell * width; x < (cell + 1) * width; ++x) sum += std::cos((2 * x + 1) * u * M_PI / 16);
  return (u == 0 ? 1 / std::sqrt(2.0) : 1.0) * sum / width / 2;
}

}  // namespace

void make_cell_weights(const uint16_t* quantval, int across, int down, cell_weights& w) {
  w.across = across;
  w.down = down;
  for (int i = 0; i < 64; ++i) {
    const int u = i % 8, v = i / 8;
    const double step = quantval[i];
    w.quarter_weight[i] = static_cast<float>(step * cell_cosine(u, 0, 2) * cell_cosine(v, 0, 2));
    for (int cell = 0; cell < 4; ++cell)
      w.cell_across[i][cell] = cell < across ? static_cast<float>(step * cell_cosine(u, cell, across)) : 0;
  }
  for (int v = 0; v < 8; ++v)
    for (int cell = 0; cell < 4; ++cell)
      w.cell_down[v][cell] = cell < down ? static_cast<float>(cell_cosine(v, cell, down)) : 0;
}

void cell_means(const int* coef, int last, const cell_weights& w, uint8_t* out, int stride) {
  const int up_to_u = bounds.across[last], up_to_v = bounds.down[last];
  float rows[8][4];
  for (int v = 0; v <= up_to_v; ++v)
    for (int q = 0; q < w.across; ++q) {
      float sum = 0;
      for (int u = 0; u <= up_to_u; ++u) sum += static_cast<float>(coef[v * 8 + u]) * w.cell_across[v * 8 + u][q];
      rows[v][q] = sum;
    }
  for (int qy = 0; qy < w.down; ++qy)
    for (int qx = 0; qx < w.across; ++qx) {
      float sum = 0;
      for (int v = 0; v <= up_to_v; ++v) sum += rows[v][qx] * w.cell_down[v][qy];
      out[qy * stride + qx] = sample_of(sum);
    }
}

}  // namespace tov::loader
