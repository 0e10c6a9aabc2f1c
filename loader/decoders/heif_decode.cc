// HEIC/HEIF and AVIF through libheif (with HEVC and AV1 decoders on threads
// given to it, hevc_decoder.h and av1_decoder.h): the primary picture,
// turned, mirrored and cropped as the file says (libheif applies them),
// alpha laid over black, 10- and 12-bit pictures taken to 8 bits. libheif
// decodes only at full size; a thumbnail in the file is used instead when it
// covers the fitted size. libheif holds the whole decoded picture, and the
// decoders more: a picture for which that would pass the loader's bound is
// refused. A file cut short is padded with zeros to the length it declares,
// since libheif refuses any picture whose data reaches past the file's end:
// the coded data before the cut shows.
// libheif is not initialised (heif_init), so it loads no plugins. It is
// opened when the first HEIF or AVIF file is decoded (shared_library.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "loader/decoders/av1_decoder.h"
#include "loader/decoders/decode.h"
#include "loader/decoders/heif_library.h"
#include "loader/decoders/hevc_decoder.h"
#include "loader/decoders/picture_file.h"
#include "loader/picture/alpha_over_black.h"
#include "loader/picture/memory_bound.h"
#include "loader/picture/workers.h"
#include "machine/picture_header/picture_header.h"

namespace tov::loader {

const heif_functions* libheif = nullptr;

namespace {

// What the decoding holds, released whatever happens.
struct heif_job {
  heif_context* context = nullptr;
  heif_image_handle* primary = nullptr;
  heif_image_handle* chosen = nullptr;  // the primary or a thumbnail of it
  heif_image* image = nullptr;
  ~heif_job() {
    if (image) libheif->heif_image_release(image);
    if (chosen && chosen != primary) libheif->heif_image_handle_release(chosen);
    if (primary) libheif->heif_image_handle_release(primary);
    if (context) libheif->heif_context_free(context);
  }
};

// The length the file declares: the end of its last top-level box (the
// coded data, "mdat", comes last in the files phones and libheif write),
// or the file's own length when its boxes say nothing longer.
size_t declared_length(const uint8_t* d, size_t n) {
  auto be = [d](size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | d[at + i];
    return v;
  };
  uint64_t at = 0;
  while (at + 8 <= n) {
    uint64_t box = be(at, 4);
    if (box == 1) {  // a 64-bit size follows
      if (at + 16 > n) return n;
      box = be(at + 8, 8);
    } else if (box == 0) {
      return n;  // the box runs to the end of the file
    }
    if (box < 8 || box > max_whole_file_bytes - at) return n;
    at += box;
  }
  return at > n ? static_cast<size_t>(at) : n;
}

int fail(char (&reason)[reason_bytes], bool avif, const heif_error& error) {
  snprintf(reason, reason_bytes, "broken %s: %.160s", avif ? "AVIF" : "HEIF", error.message);
  return load_failed;
}

// The thumbnail of the smallest size that still covers the fitted size, in
// the picture's proportions, or the picture itself.
heif_image_handle* smallest_covering(heif_image_handle* primary, int width, int height) {
  int fitted_width = 0, fitted_height = 0;
  fit_size(width, height, fitted_width, fitted_height);
  heif_image_handle* chosen = primary;
  heif_item_id ids[8];
  const int count = libheif->heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, 8);
  for (int i = 0; i < count; ++i) {
    heif_image_handle* thumbnail = nullptr;
    if (libheif->heif_image_handle_get_thumbnail(primary, ids[i], &thumbnail).code != heif_error_Ok) continue;
    const int w = libheif->heif_image_handle_get_width(thumbnail), h = libheif->heif_image_handle_get_height(thumbnail);
    // Of the same proportions, to a pixel's rounding.
    const long long skew = static_cast<long long>(w) * height - static_cast<long long>(h) * width;
    const bool covers = w >= fitted_width && h >= fitted_height && std::llabs(skew) <= std::max(width, height);
    if (covers && (chosen == primary || w < libheif->heif_image_handle_get_width(chosen))) {
      if (chosen != primary) libheif->heif_image_handle_release(chosen);
      chosen = thumbnail;
    } else {
      libheif->heif_image_handle_release(thumbnail);
    }
  }
  return chosen;
}

// The bytes a decoding holds for each pixel at its peak: HEVC's and AV1's
// decoders keep their reference picture, its copy for the filters and a
// record of every block beside the picture libheif copies out and converts
// to red, green and blue (measured on 12 MP pictures: up to 8 bytes a
// pixel).
constexpr size_t bytes_per_pixel = 8;

// The most threads a single HEVC picture is decoded on: its rows of coding
// blocks start one after another, so that more wait more than they decode.
constexpr int max_hevc_threads = 8;

// The most threads an AV1 picture is decoded on: a still picture gains
// little from more, and each holds buffers of its own.
constexpr int max_av1_threads = 4;

}  // namespace

int decode_heif(FILE* file, bool avif, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                char (&reason)[reason_bytes]) {
  report.format = avif ? "AVIF" : "HEIF";
  libheif = library_functions<heif_functions>(report.format, reason);
  if (!libheif) return load_failed;
  // libheif keeps pointers into the bytes: they outlast the job.
  file_bytes bytes;
  if (read_whole_file(file, max_whole_file_bytes, 0, bytes, reason) != load_ok) return load_failed;
  const uint8_t* data = bytes.data.get();
  size_t size = bytes.size;
  std::unique_ptr<uint8_t, decltype(&free)> padded(nullptr, &free);
  const size_t declared = declared_length(data, size);
  if (declared > size) {
    // Zeros from calloc take no memory until the decoder reads them.
    padded.reset(static_cast<uint8_t*>(calloc(declared, 1)));
    if (!padded) {
      snprintf(reason, reason_bytes, "out of memory for a file of %zu bytes", declared);
      return load_failed;
    }
    memcpy(padded.get(), data, size);
    data = padded.get();
    size = declared;
  }
  heif_job job;
  job.context = libheif->heif_context_alloc();
  if (!job.context) {
    snprintf(reason, reason_bytes, "out of memory");
    return load_failed;
  }
  // The tiles of a HEIC grid (as phones write them) are decoded on threads
  // where processors are free for them, each by libheif's own decoder; a
  // single HEVC picture on libde265's threads instead (hevc_decoder.h). AV1
  // pictures are decoded one by one, each on dav1d's threads
  // (av1_decoder.h).
  const bool grid = machine::heif_primary_is_grid(data, size);
  const int processors = start_workers();
  libheif->heif_context_set_max_decoding_threads(job.context, avif || processors < 2 ? 0 : std::min(processors, 4));
  if (avif) give_av1_decoder(job.context, std::min(processors, max_av1_threads));
  else if (!grid && processors > 1) give_hevc_decoder(job.context, std::min(processors, max_hevc_threads));
  heif_error error = libheif->heif_context_read_from_memory_without_copy(job.context, data, size, nullptr);
  if (error.code == heif_error_Ok) error = libheif->heif_context_get_primary_image_handle(job.context, &job.primary);
  if (error.code != heif_error_Ok) return fail(reason, avif, error);
  // The size after the file's turn, mirror and crop.
  report.source_width = libheif->heif_image_handle_get_width(job.primary);
  report.source_height = libheif->heif_image_handle_get_height(job.primary);
  if (report.source_width <= 0 || report.source_height <= 0) {
    snprintf(reason, reason_bytes, "broken %s: picture of no size", report.format);
    return load_failed;
  }
  job.chosen = smallest_covering(job.primary, report.source_width, report.source_height);
  const int width = libheif->heif_image_handle_get_width(job.chosen);
  const int height = libheif->heif_image_handle_get_height(job.chosen);
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > max_area) {
    snprintf(reason, reason_bytes, "picture too large (%d x %d)", width, height);
    return load_failed;
  }
  const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (size + area * bytes_per_pixel > max_decoding_bytes) return refuse_too_large(reason, width, height);
  heif_decoding_options* options = libheif->heif_decoding_options_alloc();
  if (!options) {
    snprintf(reason, reason_bytes, "out of memory");
    return load_failed;
  }
  options->convert_hdr_to_8bit = 1;
  const bool alpha = libheif->heif_image_handle_has_alpha_channel(job.chosen);
  error = libheif->heif_decode_image(job.chosen, &job.image, heif_colorspace_RGB,
                                     alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options);
  libheif->heif_decoding_options_free(options);
  if (error.code != heif_error_Ok) return fail(reason, avif, error);
  int stride = 0;
  const uint8_t* rows = libheif->heif_image_get_plane_readonly(job.image, heif_channel_interleaved, &stride);
  const int image_width = libheif->heif_image_get_width(job.image, heif_channel_interleaved);
  const int image_height = libheif->heif_image_get_height(job.image, heif_channel_interleaved);
  if (!rows || image_width <= 0 || image_height <= 0) {
    snprintf(reason, reason_bytes, "broken %s: no picture decoded", report.format);
    return load_failed;
  }
  report.decoded_width = image_width;
  report.decoded_height = image_height;
  report.buffer_bytes = static_cast<size_t>(stride) * static_cast<size_t>(image_height);
  std::unique_ptr<uint8_t[]> line;
  if (alpha) {
    line.reset(new (std::nothrow) uint8_t[static_cast<size_t>(image_width) * 3]);
    if (!line) {
      snprintf(reason, reason_bytes, "out of memory");
      return load_failed;
    }
  }
  fitter.begin(report.source_width, report.source_height, image_width, image_height, out);
  for (int y = 0; y < image_height; ++y, rows += stride) {
    if (alpha) {
      over_black(rows, line.get(), image_width);
      fitter.row(line.get());
    } else {
      fitter.row(rows);
    }
  }
  fitter.finish();
  return load_ok;
}

}  // namespace tov::loader
