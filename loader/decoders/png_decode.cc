// PNG through libpng: every colour type is expanded to 8-bit red, green,
// blue and alpha, and transparent pixels are laid over black, the border's
// colour. A plain file is read a row at a time; an interlaced one needs the
// whole picture before its first full row. The common files are decoded
// faster by the row decoder (png_rows.h), to the same rows; libpng takes
// the rest.
#include <csetjmp>
#include <cstdlib>

#include <png.h>

#include "loader/decoders/decode.h"
#include "loader/decoders/png_rows.h"

namespace tov::loader {

namespace {

// An interlaced picture is held whole, 4 bytes a pixel: at most 256 MB.
constexpr long long max_interlaced_area = 1LL << 26;

// What the decoding holds, kept outside the frame that calls setjmp.
struct png_job {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;  // one row, or the whole picture when interlaced
  uint8_t* rgb = nullptr;     // one row of red, green, blue
  char* reason = nullptr;
};

// A fatal error: keep libpng's message and jump back.
void on_error(png_structp png, png_const_charp message) {
  auto* job = static_cast<png_job*>(png_get_error_ptr(png));
  snprintf(job->reason, reason_bytes, "broken PNG: %.160s", message);
  png_longjmp(png, 1);
}

// Warnings leave the picture as decoded.
void on_warning(png_structp, png_const_charp) {}

// Lays a row of red, green, blue, alpha over black.
void over_black(const uint8_t* rgba, uint8_t* rgb, int width) {
  for (int i = 0; i < width; ++i, rgba += 4, rgb += 3) {
    unsigned a = rgba[3];
    rgb[0] = static_cast<uint8_t>((rgba[0] * a + 127) / 255);
    rgb[1] = static_cast<uint8_t>((rgba[1] * a + 127) / 255);
    rgb[2] = static_cast<uint8_t>((rgba[2] * a + 127) / 255);
  }
}

// The decoding proper; on an error libpng jumps back here.
int run(png_job& job, FILE* file, picture_fitter& fitter, fitted_picture& out,
        decode_report& report) {
  if (setjmp(png_jmpbuf(job.png))) return load_failed;
  png_init_io(job.png, file);
  png_set_user_limits(job.png, max_side, max_side);
  png_read_info(job.png, job.info);
  int width = static_cast<int>(png_get_image_width(job.png, job.info));
  int height = static_cast<int>(png_get_image_height(job.png, job.info));
  report.format = "PNG";
  report.source_width = report.decoded_width = width;
  report.source_height = report.decoded_height = height;
  if (static_cast<long long>(width) * height > max_area) {
    snprintf(job.reason, reason_bytes, "picture too large (%d x %d)", width, height);
    return load_failed;
  }
  png_set_expand(job.png);
  png_set_strip_16(job.png);
  png_set_gray_to_rgb(job.png);
  png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
  int passes = png_set_interlace_handling(job.png);
  if (passes > 1 && static_cast<long long>(width) * height > max_interlaced_area) {
    snprintf(job.reason, reason_bytes, "interlaced PNG too large (%d x %d)", width, height);
    return load_failed;
  }
  png_read_update_info(job.png, job.info);
  size_t stride = static_cast<size_t>(width) * 4;
  size_t rows = passes > 1 ? static_cast<size_t>(height) : 1;
  job.pixels = static_cast<uint8_t*>(malloc(stride * rows));
  job.rgb = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * 3));
  if (!job.pixels || !job.rgb) {
    snprintf(job.reason, reason_bytes, "out of memory for a %d x %d picture", width, height);
    return load_failed;
  }
  report.buffer_bytes = stride * rows + static_cast<size_t>(width) * 3;
  fitter.begin(width, height, width, height, out);
  if (passes > 1) {
    for (int pass = 0; pass < passes; ++pass)
      for (int y = 0; y < height; ++y) png_read_row(job.png, job.pixels + stride * y, nullptr);
    for (int y = 0; y < height; ++y) {
      over_black(job.pixels + stride * y, job.rgb, width);
      fitter.row(job.rgb);
    }
  } else {
    for (int y = 0; y < height; ++y) {
      png_read_row(job.png, job.pixels, nullptr);
      over_black(job.pixels, job.rgb, width);
      fitter.row(job.rgb);
    }
  }
  fitter.finish();
  return load_ok;
}

}  // namespace

int decode_png(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
               char (&reason)[reason_bytes]) {
  if (decode_png_rows(file, fitter, out, report) == png_rows_ok) return load_ok;
  rewind(file);
  report = decode_report{};
  png_job job;
  job.reason = reason;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
  if (job.png) job.info = png_create_info_struct(job.png);
  if (!job.png || !job.info) {
    snprintf(reason, reason_bytes, "out of memory");
    png_destroy_read_struct(&job.png, nullptr, nullptr);
    return load_failed;
  }
  int result = run(job, file, fitter, out, report);
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  free(job.pixels);
  free(job.rgb);
  return result;
}

}  // namespace tov::loader
