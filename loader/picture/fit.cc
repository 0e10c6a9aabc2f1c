// Area-averaging reduction of decoded rows into the fitted picture.
#include "loader/picture/fit.h"

#include <algorithm>

namespace tov::loader {

void fit_size(int width, int height, int& fitted_width, int& fitted_height) {
  if (width <= screen_width && height <= screen_height) {
    fitted_width = width;
    fitted_height = height;
    return;
  }
  // Wider than the screen's proportions: the width fills the screen.
  int64_t w = width, h = height;
  if (w * screen_height >= h * screen_width) {
    fitted_width = screen_width;
    fitted_height = static_cast<int>((h * screen_width + w / 2) / w);
  } else {
    fitted_height = screen_height;
    fitted_width = static_cast<int>((w * screen_height + h / 2) / h);
  }
  fitted_width = std::clamp(fitted_width, 1, screen_width);
  fitted_height = std::clamp(fitted_height, 1, screen_height);
}

void picture_fitter::begin(int source_width, int source_height, int decoded_width,
                           int decoded_height, fitted_picture& out) {
  fit_size(source_width, source_height, out_width_, out_height_);
  out_width_ = std::min(out_width_, decoded_width);
  out_height_ = std::min(out_height_, decoded_height);
  out.rgb.fill(0);
  out.width = out_width_;
  out.height = out_height_;
  out.left = (screen_width - out_width_) / 2;
  out.top = (screen_height - out_height_) / 2;
  start(decoded_width, decoded_height, out.rgb.data() + (out.top * screen_width + out.left) * 3,
        screen_width * 3);
}

void picture_fitter::begin_packed(int decoded_width, int decoded_height, int fitted_width, int fitted_height,
                                  uint8_t* pixels) {
  out_width_ = std::clamp(fitted_width, 1, std::max(decoded_width, 1));
  out_height_ = std::clamp(fitted_height, 1, std::max(decoded_height, 1));
  std::fill(pixels, pixels + static_cast<size_t>(out_width_) * out_height_ * 3, uint8_t{0});
  start(decoded_width, decoded_height, pixels, static_cast<size_t>(out_width_) * 3);
}

void picture_fitter::start(int decoded_width, int decoded_height, uint8_t* target, size_t stride) {
  target_ = target;
  target_stride_ = stride;
  in_width_ = decoded_width;
  in_height_ = decoded_height;
  source_row_ = 0;
  target_row_ = 0;
  row_sum_.fill(0);
  area_sum_.fill(0);
  weight_ = uint64_t(std::max(in_width_, 1)) * uint64_t(std::max(in_height_, 1));
  reciprocal_ = 1.0 / static_cast<double>(weight_);
  // Across, on the common scale of row(): fitted column x covers
  // [x * in_width, (x + 1) * in_width), decoded pixel i covers
  // [i * out_width, (i + 1) * out_width).
  const uint64_t step = static_cast<uint64_t>(out_width_), span = static_cast<uint64_t>(in_width_);
  for (int x = 0; x < out_width_ && step < span; ++x) {
    const uint64_t begin = x * span, end = begin + span;
    column_span& c = columns_[x];
    c.first = static_cast<uint16_t>(begin / step);
    c.last = static_cast<uint16_t>((end - 1) / step);
    c.first_weight = static_cast<uint32_t>(std::min<uint64_t>((c.first + 1) * step, end) - begin);
    c.last_weight = static_cast<uint32_t>(end - std::max<uint64_t>(c.last * step, begin));
  }
}

// Decoded pixel i covers [i * out_width, (i + 1) * out_width) and fitted
// pixel x covers [x * in_width, (x + 1) * in_width) on a common scale, so
// every overlap is a whole number and each fitted pixel's weights add up
// to in_width. Reducing, a decoded pixel overlaps at most two fitted ones.
void picture_fitter::row(const uint8_t* rgb) {
  if (!target_ || source_row_ >= in_height_) return;
  if (out_width_ == in_width_ && out_height_ == in_height_) {
    // Not reduced: the row is the fitted row.
    std::copy(rgb, rgb + in_width_ * 3, target_ + static_cast<size_t>(source_row_) * target_stride_);
    ++source_row_;
    ++target_row_;
    return;
  }
  const uint32_t step = static_cast<uint32_t>(out_width_);
  const uint32_t span = static_cast<uint32_t>(in_width_);
  uint32_t* sum = row_sum_.data();
  if (step == span) {
    for (int i = 0; i < in_width_ * 3; ++i) sum[i] = rgb[i] * span;
  } else {
    // Each fitted pixel: its wholly covered decoded pixels summed, times
    // their weight, and the two partly covered ones at theirs.
    for (int x = 0; x < out_width_; ++x) {
      const column_span& c = columns_[x];
      const uint8_t* first = rgb + c.first * 3;
      const uint8_t* last = rgb + c.last * 3;
      uint32_t r = 0, g = 0, b = 0;
      for (const uint8_t* p = first + 3; p < last; p += 3) {
        r += p[0];
        g += p[1];
        b += p[2];
      }
      sum[x * 3] = r * step + first[0] * c.first_weight + last[0] * c.last_weight;
      sum[x * 3 + 1] = g * step + first[1] * c.first_weight + last[1] * c.last_weight;
      sum[x * 3 + 2] = b * step + first[2] * c.first_weight + last[2] * c.last_weight;
    }
  }
  // Down the same way: decoded row j covers [j * out_height, ...), fitted
  // row y covers [y * in_height, ...).
  const uint64_t vstep = static_cast<uint64_t>(out_height_);
  const uint64_t vspan = static_cast<uint64_t>(in_height_);
  uint64_t start = source_row_ * vstep, end = start + vstep;
  uint64_t boundary = (target_row_ + 1) * vspan;
  uint64_t* area = area_sum_.data();
  const int n = out_width_ * 3;
  if (end < boundary) {
    for (int i = 0; i < n; ++i) area[i] += uint64_t{sum[i]} * vstep;
  } else {
    uint64_t a = boundary - start, b = vstep - a;
    for (int i = 0; i < n; ++i) area[i] += uint64_t{sum[i]} * a;
    emit_row();
    for (int i = 0; i < n; ++i) area[i] = uint64_t{sum[i]} * b;
  }
  ++source_row_;
}

// Writes the gathered fitted row, each channel the rounded mean.
void picture_fitter::emit_row() {
  if (target_row_ >= out_height_) return;
  uint8_t* dst = target_ + static_cast<size_t>(target_row_) * target_stride_;
  const uint64_t* area = area_sum_.data();
  for (int i = 0; i < out_width_ * 3; ++i) dst[i] = rounded_mean(area[i], weight_, reciprocal_);
  ++target_row_;
}

void picture_fitter::finish() {
  // A picture cut short: what was gathered of the last row stands, the rows
  // below stay black.
  if (!target_) return;
  if (source_row_ < in_height_ && source_row_ > 0 && target_row_ < out_height_) emit_row();
  target_ = nullptr;
}

bool decode_for_detail = false;

int jpeg_scale_numerator(int width, int height) {
  int fitted_width = 0, fitted_height = 0;
  fit_size(width, height, fitted_width, fitted_height);
  for (int num = 1; num < 8; ++num) {
    long long w = (static_cast<long long>(width) * num + 7) / 8;
    long long h = (static_cast<long long>(height) * num + 7) / 8;
    if (w < fitted_width || h < fitted_height) continue;
    if (num == 1 && decode_for_detail && (2 * w < 3LL * fitted_width || 2 * h < 3LL * fitted_height)) continue;
    return num;
  }
  return 8;
}

}  // namespace tov::loader
