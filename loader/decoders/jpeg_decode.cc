// JPEG through libjpeg-turbo, decoded at the smallest of its scales (1/8 to
// 8/8) that still covers the picture's fitted size, so a large photograph is
// never decoded at full size. A photograph whose Exif block says it was
// taken turned is fitted as stored and shown upright (upright.h). A file
// that libjpeg gives up on part way shows what was decoded: the rows before
// the error, or, when the error came before the first row (a progressive
// file's later scan), the file again cut short before the damage.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "loader/decoders/decode.h"
#include "loader/decoders/picture_file.h"
#include "loader/jpeg_bands/jpeg_bands.h"
#include "loader/jpeg_bands/jpeg_scans.h"
#include "loader/picture/exif_orientation.h"
#include "loader/picture/fit.h"
#include "loader/picture/upright.h"
#include "loader/picture/memory_bound.h"
#include "loader/picture/workers.h"

namespace tov::loader {

namespace {

// libjpeg's error manager, with a way back out of the library, and what
// the decoding had done when the error came (kept outside the frame that
// calls setjmp).
struct jpeg_job {
  jpeg_error_mgr manager;
  jmp_buf back;
  char* reason;
  FILE* file = nullptr;        // read through libjpeg's stdio source, if so
  int upright_width = 0;       // the picture as it stands
  int upright_height = 0;
  int rows = 0;                // rows decoded
  upright_fitter upright;      // the stored rows fitted upright
  long long error_at = -1;     // bytes of the file read when the error came
};

// A fatal error: keep libjpeg's message and where in the file it came, and
// jump back.
void on_error(j_common_ptr info) {
  auto* job = reinterpret_cast<jpeg_job*>(info->err);
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  // Past the bound on memory libjpeg asks for a backing store, which it has not.
  if (info->err->msg_code == JERR_NO_BACKING_STORE && info->is_decompressor) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    refuse_too_large(job->reason, d->image_width, d->image_height);
  } else {
    snprintf(job->reason, reason_bytes, "broken JPEG: %.160s", text);
  }
  if (job->file && info->is_decompressor && info->err->msg_code != JERR_NO_BACKING_STORE) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    long long read = ftello(job->file);
    if (read >= 0 && d->src) job->error_at = read - static_cast<long long>(d->src->bytes_in_buffer);
  }
  longjmp(job->back, 1);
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

// Ends a decoding that stopped part way with what it decoded, if anything:
// the rows given to the fitter (the rows never decoded black).
int keep_decoded(jpeg_job& job) {
  if (job.rows == 0) return load_failed;
  job.upright.finish();
  return load_ok;
}

// The decoding proper, between setjmp and the library's calls; nothing in
// here owns memory outside libjpeg's own pools. Reads from the bytes in
// memory when data is given, else from file.
int run(jpeg_decompress_struct& info, jpeg_job& job, const uint8_t* data, size_t size, picture_fitter& fitter,
        fitted_picture& out, decode_report& report) {
  if (setjmp(job.back)) return keep_decoded(job);
  jpeg_create_decompress(&info);
  if (data) jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  else jpeg_stdio_src(&info, job.file);
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  report.format = "JPEG";
  report.source_width = static_cast<int>(info.image_width);
  report.source_height = static_cast<int>(info.image_height);
  report.orientation = orientation_of(info);
  const bool turns = orientation_turns(report.orientation);
  // The upright picture's size gives the proportions and the fitted size.
  job.upright_width = turns ? report.source_height : report.source_width;
  job.upright_height = turns ? report.source_width : report.source_height;
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  info.scale_num = static_cast<unsigned>(jpeg_scale_numerator(job.upright_width, job.upright_height));
  info.scale_denom = 8;
  jpeg_calc_output_dimensions(&info);
  report.scale_num = static_cast<int>(info.scale_num);
  report.scale_denom = static_cast<int>(info.scale_denom);
  report.decoded_width = static_cast<int>(info.output_width);
  report.decoded_height = static_cast<int>(info.output_height);
  const int width = report.decoded_width, height = report.decoded_height;
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&info);
  // A progressive file's coefficients are held whole by libjpeg: no more
  // than the loader's bound (past it libjpeg stops with an error).
  info.mem->max_memory_to_use = static_cast<long>(max_decoding_bytes);
  jpeg_start_decompress(&info);
  int components = info.output_components;
  JSAMPARRAY line = (*info.mem->alloc_sarray)(common, JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(width * components), 1);
  JSAMPARRAY rgb = line;
  if (cmyk) rgb = (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, static_cast<JDIMENSION>(row_bytes), 1);
  report.buffer_bytes = static_cast<size_t>(width) * static_cast<size_t>(components + (cmyk ? 3 : 0));
  job.upright.begin(fitter, report.orientation, job.upright_width, job.upright_height, width, height, out);
  while (info.output_scanline < info.output_height) {
    if (jpeg_read_scanlines(&info, line, 1) != 1) break;
    if (cmyk) cmyk_to_rgb(line[0], rgb[0], width, info.saw_Adobe_marker);
    job.upright.row(rgb[0]);
    ++job.rows;
  }
  // What was decoded stands, whatever follows the last row in the file.
  jpeg_finish_decompress(&info);
  job.upright.finish();
  return load_ok;
}

// Decodes from file, or from the bytes in memory when data is given; tells
// how far into the file an error came.
int decode_from(FILE* file, const uint8_t* data, size_t size, picture_fitter& fitter, fitted_picture& out,
                decode_report& report, char (&reason)[reason_bytes], long long& error_at) {
  jpeg_decompress_struct info;
  jpeg_job job;
  memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&job.manager);
  job.manager.error_exit = on_error;
  job.manager.emit_message = on_message;
  job.reason = reason;
  job.file = data ? nullptr : file;
  int result = run(info, job, data, size, fitter, out, report);
  error_at = job.error_at;
  jpeg_destroy_decompress(&info);
  return result;
}

// Where a file that failed at error_at is cut to be decoded again: at the
// start of the marker segment the error came in or after (a scan's segment
// runs on through its coded data, where FF is followed only by 00 or a
// restart marker). 0 when there is none after the start of the image.
size_t cut_before_damage(const uint8_t* data, size_t size, long long error_at) {
  const size_t end = std::min(static_cast<size_t>(error_at), size);
  size_t at = 2, last = 0;
  while (at + 1 < end) {
    const uint8_t code = data[at + 1];
    if (data[at] != 0xFF || code == 0xFF) {  // coded data, or fill before a marker
      ++at;
      continue;
    }
    if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) {  // within coded data
      at += 2;
      continue;
    }
    last = at;
    if (code == 0x01 || code == 0xD8 || code == 0xD9 || at + 4 > size) {  // markers without a length
      at += 2;
      continue;
    }
    at += 2 + (size_t{data[at + 2]} << 8 | data[at + 3]);
  }
  return last;
}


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
  if (size <= 0 || size > static_cast<long>(max_whole_file_bytes)) return false;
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
  char unused[reason_bytes];
  file_bytes bytes;
  if (read_whole_file(file, max_whole_file_bytes, band_padding, bytes, unused) != load_ok ||
      bytes.size == 0)
    return false;
  if (decode_jpeg_scans(bytes.data.get(), bytes.size, fitter, out, report) == scans_ok) return true;
  report = decode_report{};
  if (bands && decode_jpeg_in_bands(bytes.data.get(), bytes.size, fitter, out, report, bands_that_win) == bands_ok)
    return true;
  report = decode_report{};
  return false;
}

}  // namespace

int decode_jpeg(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                char (&reason)[reason_bytes]) {
  if (decode_whole_file(file, fitter, out, report)) return load_ok;
  long long error_at = -1;
  if (decode_from(file, nullptr, 0, fitter, out, report, reason, error_at) == load_ok) return load_ok;
  // Nothing decoded before the error: once more, the file cut before the
  // marker where it broke and ended there, so that every scan before the
  // damage shows. Refused with the first reason if that gives nothing.
  if (error_at <= 0 || report.decoded_width == 0) return load_failed;
  file_bytes bytes;
  char again[reason_bytes];
  if (read_whole_file(file, max_whole_file_bytes, 2, bytes, again) != load_ok) return load_failed;
  const size_t cut = cut_before_damage(bytes.data.get(), bytes.size, error_at);
  if (cut == 0) return load_failed;
  bytes.data[cut] = 0xFF;  // end of image
  bytes.data[cut + 1] = 0xD9;
  decode_report retried;
  long long unused = -1;
  if (decode_from(nullptr, bytes.data.get(), cut + 2, fitter, out, retried, again, unused) != load_ok)
    return load_failed;
  report = retried;
  return load_ok;
}

}  // namespace tov::loader
