// Colour choice and dithering through libimagequant, posterized to 4 bits a
// channel so that every chosen colour is one the analog palette can show
// exactly, and remapped with its Floyd-Steinberg dithering.
#include "loader/quantise.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <libimagequant.h>

// libimagequant runs its loops on OpenMP threads, one per processor by
// default. On a busy machine that many threads waiting on each other take
// several times longer than a few do, so the loader asks for at most four.
// The runtime comes with the library; the call is skipped where it is not.
extern "C" void omp_set_num_threads(int) __attribute__((weak));

namespace tov::loader {

namespace {

// The most threads libimagequant is given.
constexpr unsigned max_threads = 4;

// Limits libimagequant's threads, once.
void limit_threads() {
  static bool done = false;
  if (done || !omp_set_num_threads) return;
  done = true;
  unsigned cores = std::thread::hardware_concurrency();
  omp_set_num_threads(static_cast<int>(std::clamp(cores, 1u, max_threads)));
}

// The picture's rectangle as libimagequant takes it, and its colour
// numbers as it gives them back.
std::array<liq_color, screen_pixels> rgba;
std::array<uint8_t, screen_pixels> remapped;

// Releases libimagequant's objects however the choice ends.
struct liq_job {
  liq_attr* attr = nullptr;
  liq_image* image = nullptr;
  liq_result* result = nullptr;
  ~liq_job() {
    if (result) liq_result_destroy(result);
    if (image) liq_image_destroy(image);
    if (attr) liq_attr_destroy(attr);
  }
};

// A 4-bit level from an 8-bit value that posterization made n * 17.
uint16_t level(uint8_t value) { return static_cast<uint16_t>((value + 8) / 17); }

// Brightness of a palette word, for putting the darkest colour first.
int brightness(uint16_t word) {
  int g = (word >> 8) & 0x0F, r = (word >> 4) & 0x0F, b = word & 0x0F;
  return 3 * r + 6 * g + b;
}

}  // namespace

int quantise_picture(const fitted_picture& picture, int colour_limit, indexed_picture& out,
                     char* reason, int reason_size) {
  out.colours.fill(0);
  out.palette.fill(0);
  out.colour_count = 1;
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return load_ok;
  colour_limit = std::clamp(colour_limit, 2, max_colours);
  bool border = w < screen_width || h < screen_height;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = picture.rgb.data() + ((picture.top + y) * screen_width + picture.left) * 3;
    liq_color* dst = rgba.data() + y * w;
    for (int x = 0; x < w; ++x, src += 3) dst[x] = liq_color{src[0], src[1], src[2], 255};
  }
  limit_threads();
  liq_job job;
  job.attr = liq_attr_create();
  if (!job.attr) {
    snprintf(reason, static_cast<size_t>(reason_size), "out of memory");
    return load_failed;
  }
  liq_set_max_colors(job.attr, colour_limit);
  liq_set_min_posterization(job.attr, 4);
  job.image = liq_image_create_rgba(job.attr, rgba.data(), w, h, 0);
  if (!job.image) {
    snprintf(reason, static_cast<size_t>(reason_size), "cannot choose colours for the picture");
    return load_failed;
  }
  if (border) liq_image_add_fixed_color(job.image, liq_color{0, 0, 0, 255});
  liq_error error = liq_image_quantize(job.image, job.attr, &job.result);
  if (error != LIQ_OK || !job.result) {
    snprintf(reason, static_cast<size_t>(reason_size), "cannot choose colours (error %d)",
             static_cast<int>(error));
    return load_failed;
  }
  liq_set_dithering_level(job.result, 1.0f);
  error = liq_write_remapped_image(job.result, job.image, remapped.data(), static_cast<size_t>(w) * h);
  if (error != LIQ_OK) {
    snprintf(reason, static_cast<size_t>(reason_size), "cannot map the picture's colours (error %d)",
             static_cast<int>(error));
    return load_failed;
  }
  const liq_palette* palette = liq_get_palette(job.result);
  int count = std::min(static_cast<int>(palette->count), colour_limit);
  // Colour number for each of libimagequant's entries: the darkest first
  // (black, when a border asked for it), the rest in the library's order.
  std::array<uint16_t, 256> word{};
  for (int i = 0; i < count; ++i) {
    const liq_color& c = palette->entries[i];
    word[i] = static_cast<uint16_t>(level(c.g) << 8 | level(c.r) << 4 | level(c.b));
  }
  int darkest = 0;
  for (int i = 1; i < count; ++i)
    if (brightness(word[i]) < brightness(word[darkest])) darkest = i;
  std::array<uint8_t, 256> number{};
  int next = 1;
  for (int i = 0; i < count; ++i) number[i] = static_cast<uint8_t>(i == darkest ? 0 : next++);
  for (int i = 0; i < count; ++i) out.palette[number[i]] = word[i];
  out.colour_count = std::max(count, 1);
  for (int y = 0; y < h; ++y) {
    uint8_t* dst = out.colours.data() + (picture.top + y) * screen_width + picture.left;
    const uint8_t* src = remapped.data() + y * w;
    for (int x = 0; x < w; ++x) dst[x] = number[src[x]];
  }
  return load_ok;
}

}  // namespace tov::loader
