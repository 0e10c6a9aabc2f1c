// JPEG through libjpeg-turbo, decoded at the smallest of its scales (1/8 to
// 8/8) that still covers the picture's fitted size, so a large photograph is
// never decoded at full size. A photograph whose Exif block says it was
// taken turned is decoded whole (at that scale) and shown upright.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>

#include "loader/picture/fit.h"
#include "loader/decoders/decode.h"
#include "loader/picture/exif_orientation.h"
#include "loader/jpeg_bands/jpeg_bands.h"
#include "loader/jpeg_bands/jpeg_scans.h"
#include "loader/picture/workers.h"

namespace tov::loader {

namespace {

// libjpeg's error manager, with a way back out of the library.
struct jpeg_failure {
  jpeg_error_mgr manager;
  jmp_buf back;
  char* reason;
};

// A fatal error: keep libjpeg's message and jump back.
void on_error(j_common_ptr info) {
  auto* failure = reinterpret_cast<jpeg_failure*>(info->err);
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  snprintf(failure->reason, reason_bytes, "broken JPEG: %.160s", text);
  longjmp(failure->back, 1);
}

// Warnings (a file cut short, say) are not errors: what was decoded stands.
void on_message(j_common_ptr, int) {}

// CMYK rows (Adobe's inverted form) to red, green, blue.
void cmyk_to_rgb(const JSAMPLE* cmyk, uint8_t* rgb, int width, bool inverted) {
  for (int i = 0; i < width; ++i, cmyk += 4, rgb += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    rgb[0] = static_cast<uint8_t>(c * k / 255);
    rgb[1] = static_cast<uint8_t>(m * k / 255);
    rgb[2] = static_cast<uint8_t>(y * k / 255);
  }
}

// The orientation recorded in the file's Exif block, if any.
int orientation_of(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) {
      int orientation = exif_orientation(m->data, m->data_length);
      if (orientation != orientation_upright) return orientation;
    }
  return orientation_upright;
}

// The largest turned picture decoded whole.
constexpr size_t max_turned_bytes = size_t{256} << 20;

// The decoding proper, between setjmp and the library's calls; nothing in
// here owns memory outside libjpeg's own pools.
int run(jpeg_decompress_struct& info, jpeg_failure& failure, FILE* file, picture_fitter& fitter,
        fitted_picture& out, decode_report& report) {
  if (setjmp(failure.back)) return load_failed;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  report.format = "JPEG";
  report.source_width = static_cast<int>(info.image_width);
  report.source_height = static_cast<int>(info.image_height);
  report.orientation = orientation_of(info);
  bool turns = orientation_turns(report.orientation);
  // The upright picture's size gives the proportions and the fitted size.
  int upright_width = turns ? report.source_height : report.source_width;
  int upright_height = turns ? report.source_width : report.source_height;
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  info.scale_num = static_cast<unsigned>(jpeg_scale_numerator(upright_width, upright_height));
  info.scale_denom = 8;
  jpeg_calc_output_dimensions(&info);
  report.scale_num = static_cast<int>(info.scale_num);
  report.scale_denom = static_cast<int>(info.scale_denom);
  report.decoded_width = static_cast<int>(info.output_width);
  report.decoded_height = static_cast<int>(info.output_height);
  const int width = report.decoded_width, height = report.decoded_height;
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  bool whole = report.orientation != orientation_upright;
  if (whole && row_bytes * static_cast<size_t>(height) > max_turned_bytes) {
    whole = false;  // too large to turn: shown as stored
    report.orientation = orientation_upright;
    turns = false;
    upright_width = report.source_width;
    upright_height = report.source_height;
  }
  jpeg_start_decompress(&info);
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&info);
  int components = info.output_components;
  JSAMPARRAY line = (*info.mem->alloc_sarray)(common, JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(width * components), 1);
  JSAMPARRAY rgb = line;
  if (cmyk) rgb = (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, static_cast<JDIMENSION>(row_bytes), 1);
  report.buffer_bytes = static_cast<size_t>(width) * static_cast<size_t>(components + (cmyk ? 3 : 0));
  if (!whole) {
    fitter.begin(upright_width, upright_height, width, height, out);
    while (info.output_scanline < info.output_height) {
      if (jpeg_read_scanlines(&info, line, 1) != 1) break;
      if (cmyk) cmyk_to_rgb(line[0], rgb[0], width, info.saw_Adobe_marker);
      fitter.row(rgb[0]);
    }
    fitter.finish();
    jpeg_finish_decompress(&info);
    return load_ok;
  }
  // Turned: the stored rows are gathered, then read out upright.
  auto* picture = static_cast<uint8_t*>((*info.mem->alloc_large)(common, JPOOL_IMAGE, row_bytes * height));
  JSAMPARRAY upright = (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, static_cast<JDIMENSION>(
                                                     (turns ? height : width) * 3), 1);
  report.buffer_bytes += row_bytes * height + static_cast<size_t>(turns ? height : width) * 3;
  memset(picture, 0, row_bytes * height);
  while (info.output_scanline < info.output_height) {
    uint8_t* row = picture + row_bytes * info.output_scanline;
    if (jpeg_read_scanlines(&info, line, 1) != 1) break;
    if (cmyk) cmyk_to_rgb(line[0], row, width, info.saw_Adobe_marker);
    else memcpy(row, line[0], row_bytes);
  }
  const int out_width = turns ? height : width, out_height = turns ? width : height;
  fitter.begin(upright_width, upright_height, out_width, out_height, out);
  for (int y = 0; y < out_height; ++y) {
    uint8_t* dst = upright[0];
    for (int x = 0; x < out_width; ++x, dst += 3) {
      int sx = 0, sy = 0;
      stored_position(report.orientation, width, height, x, y, sx, sy);
      memcpy(dst, picture + row_bytes * sy + static_cast<size_t>(sx) * 3, 3);
    }
    fitter.row(upright[0]);
  }
  fitter.finish();
  jpeg_finish_decompress(&info);
  return load_ok;
}

// The largest file read whole for the band or the scan decoder.
constexpr long max_band_file = 64L << 20;

// The bytes of a file's start looked at for a progressive frame.
constexpr size_t head_bytes = 64 * 1024;

// Reads the whole file and decodes it in bands when it suits them (when
// there are processors and coded data for enough bands to beat libjpeg),
// or scan by scan when it is a progressive file. Returns whether it did;
// if not, the file is back at its start for libjpeg.
bool decode_whole_file(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report) {
  if (fseek(file, 0, SEEK_END) != 0) return false;
  long size = ftell(file);
  rewind(file);
  if (size <= 0 || size > max_band_file) return false;
  const bool bands = jpeg_bands_allowed && size >= static_cast<long>(band_min_bytes) * bands_that_win &&
                     start_workers() >= bands_that_win;
  if (!bands) {
    // Read whole only for the scan decoder.
    std::unique_ptr<uint8_t[]> head(new (std::nothrow) uint8_t[head_bytes]);
    if (!head || !jpeg_scans_allowed) return false;
    const size_t got = fread(head.get(), 1, head_bytes, file);
    rewind(file);
    if (!progressive_frame(head.get(), got)) return false;
  }
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(size) + band_padding]);
  if (!data) return false;
  bool whole = fread(data.get(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
  rewind(file);
  if (!whole) return false;
  if (decode_jpeg_scans(data.get(), static_cast<size_t>(size), fitter, out, report) == scans_ok) return true;
  report = decode_report{};
  if (bands &&
      decode_jpeg_in_bands(data.get(), static_cast<size_t>(size), fitter, out, report, bands_that_win) == bands_ok)
    return true;
  report = decode_report{};
  return false;
}

}  // namespace

int decode_jpeg(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                char (&reason)[reason_bytes]) {
  if (decode_whole_file(file, fitter, out, report)) return load_ok;
  jpeg_decompress_struct info;
  jpeg_failure failure;
  memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = on_error;
  failure.manager.emit_message = on_message;
  failure.reason = reason;
  int result = run(info, failure, file, fitter, out, report);
  jpeg_destroy_decompress(&info);
  return result;
}

}  // namespace tov::loader
