// PNG through libpng: every colour type is expanded to 8-bit red, green,
// blue and alpha, and transparent pixels are laid over black, the border's
// colour. A plain file is read a row at a time; an interlaced one needs the
// whole picture before its first full row. A file that breaks off shows
// the rows read before. The common files are decoded faster by the row
// decoder (png_rows.h), to the same rows; libpng takes the rest
// (own_decoder.h).
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "loader/decoders/decode.h"
#include "loader/decoders/own_decoder.h"
#include "loader/decoders/png_rows.h"
#include "loader/picture/alpha_over_black.h"
#include "loader/picture/memory_bound.h"

namespace tov::loader {

namespace {

// An interlaced picture is held whole, 4 bytes a pixel, within the bound
// on memory.
constexpr long long max_interlaced_area = static_cast<long long>(max_decoding_bytes / 4);

// What the decoding holds, kept outside the frame that calls setjmp.
struct png_job {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;  // one row, or the whole picture when interlaced
  uint8_t* rgb = nullptr;     // one row of red, green, blue
  char* reason = nullptr;
  int rows = 0;               // rows read (of all passes, when interlaced)
  int width = 0, height = 0;
  bool interlaced = false;
  bool cut_short = false;     // read past the end of the file
  size_t zeros_given = 0;     // bytes of zeros given past the end
};

// The zeros given past the end of a file cut short, at most: more than one
// read of coded data asks for, so the last block decodes; a chunk that
// declares more data than that is damage, not worth gigabytes of zeros.
constexpr size_t max_zeros_past_end = size_t{64} << 10;

// A file that breaks off part way shows the rows read: those handed on
// already, or the whole picture as far as its passes got (the rest black).
// libpng checks what follows the last row (the image data's last CRC, the
// end of its stream) inside the call that read that row, after the row was
// written out: a fault found there still leaves the row to show.
int keep_read(png_job& job, picture_fitter& fitter) {
  if (!job.interlaced && job.rows < job.height && png_get_current_row_number(job.png) > uint32_t(job.rows)) {
    over_black(job.pixels, job.rgb, job.width);
    fitter.row(job.rgb);
    ++job.rows;
  }
  if (job.rows == 0) return load_failed;
  if (job.interlaced)
    for (int y = 0; y < job.height; ++y) {
      over_black(job.pixels + static_cast<size_t>(job.width) * 4 * y, job.rgb, job.width);
      fitter.row(job.rgb);
    }
  fitter.finish();
  return load_ok;
}

// libpng reads through this. Past the end of a file cut short it gets
// zeros, so that the rows before the cut decode (libpng asks for whole
// blocks of coded data and would refuse the last, short one); the zeros
// then end the decoding as damage, and so does asking for more zeros than
// max_zeros_past_end (a cut chunk that declares gigabytes of data).
void read_file(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<FILE*>(png_get_io_ptr(png));
  const size_t got = fread(data, 1, length, file);
  if (got == length) return;
  if (ferror(file)) png_error(png, "Read Error");
  auto* job = static_cast<png_job*>(png_get_error_ptr(png));
  job->cut_short = true;
  job->zeros_given += length - got;
  if (job->zeros_given > max_zeros_past_end) png_error(png, "cut short");
  memset(data + got, 0, length - got);
}

// A fatal error: keep libpng's message and jump back.
void on_error(png_structp png, png_const_charp message) {
  auto* job = static_cast<png_job*>(png_get_error_ptr(png));
  if (job->cut_short) snprintf(job->reason, reason_bytes, "broken PNG: cut short");
  else snprintf(job->reason, reason_bytes, "broken PNG: %.160s", message);
  png_longjmp(png, 1);
}

// Warnings leave the picture as decoded.
void on_warning(png_structp, png_const_charp) {}

// The decoding proper; on an error libpng jumps back here.
int run(png_job& job, FILE* file, picture_fitter& fitter, fitted_picture& out,
        decode_report& report) {
  if (setjmp(png_jmpbuf(job.png))) return keep_read(job, fitter);
  png_set_read_fn(job.png, file, read_file);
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
  if (passes > 1 && static_cast<long long>(width) * height > max_interlaced_area)
    return refuse_too_large(job.reason, width, height);
  png_read_update_info(job.png, job.info);
  size_t stride = static_cast<size_t>(width) * 4;
  size_t rows = passes > 1 ? static_cast<size_t>(height) : 1;
  job.pixels = static_cast<uint8_t*>(calloc(rows, stride));
  job.rgb = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * 3));
  if (!job.pixels || !job.rgb) {
    snprintf(job.reason, reason_bytes, "out of memory for a %d x %d picture", width, height);
    return load_failed;
  }
  report.buffer_bytes = stride * rows + static_cast<size_t>(width) * 3;
  fitter.begin(width, height, width, height, out);
  job.width = width;
  job.height = height;
  job.interlaced = passes > 1;
  if (passes > 1) {
    for (int pass = 0; pass < passes; ++pass)
      for (int y = 0; y < height; ++y, ++job.rows) png_read_row(job.png, job.pixels + stride * y, nullptr);
    job.interlaced = false;  // every pass read: the rows are handed on below
    for (int y = 0; y < height; ++y) {
      over_black(job.pixels + stride * y, job.rgb, width);
      fitter.row(job.rgb);
    }
  } else {
    for (int y = 0; y < height; ++y, ++job.rows) {
      png_read_row(job.png, job.pixels, nullptr);
      over_black(job.pixels, job.rgb, width);
      fitter.row(job.rgb);
    }
  }
  fitter.finish();
  return load_ok;
}

// The libpng path, from the file's start.
int decode_with_libpng(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                       char (&reason)[reason_bytes]) {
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

}  // namespace

int decode_png(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
               char (&reason)[reason_bytes]) {
  return decode_own_first(decode_png_rows, png_rows_allowed, decode_with_libpng, file, fitter, out, report, reason);
}

}  // namespace tov::loader
