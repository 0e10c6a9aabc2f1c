// The HEVC decoder plugin: coded data pushed as libheif gives it (NAL units
// each after a 4-byte length), decoded by libde265 on its worker threads,
// the decoded planes copied into a libheif picture.
#include "loader/decoders/hevc_decoder.h"

#include "loader/decoders/heif_library.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <libde265/de265.h>

#include "machine/picture_header/byte_source.h"

namespace tov::loader {

// Lets libheif hand HEVC decoding to libde265 through a table of callbacks. give_hevc_decoder
// opens libde265, stores the thread count and registers the table. For a decoding, libheif then
// calls new_decoder, push_data with the coded bytes, decode_image for the picture, and
// free_decoder. The callbacks share de265 and decoding_threads, so both are set before
// registration.
bool hevc_threads_allowed = true;

namespace {

// The functions of libde265 the decoder calls.
#define TOV_DE265_FUNCTIONS(X)                                                                           \
  X(de265_new_decoder) X(de265_start_worker_threads) X(de265_free_decoder) X(de265_set_parameter_bool)  \
  X(de265_push_NAL) X(de265_flush_data) X(de265_decode) X(de265_get_next_picture)                       \
  X(de265_release_next_picture) X(de265_get_chroma_format) X(de265_get_bits_per_pixel)                  \
  X(de265_get_image_plane) X(de265_get_image_width) X(de265_get_image_height)

TOV_OPENED_LIBRARY(de265_functions, "libde265", TOV_LIBDE265_SONAME, TOV_DE265_FUNCTIONS);

// Null until give_hevc_decoder has opened the library; the callbacks use it without a check
// because the plugin is registered only once it is set.
const de265_functions* de265 = nullptr;

// The threads each decoding starts.
int decoding_threads = 1;

// Above libheif's own decoder of HEVC (100).
constexpr int priority = 120;

heif_error success() { return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"}; }

// heif_error carries the pointer, not a copy of the text, so message must outlive the call; the
// callers here pass string literals.
heif_error failure(const char* message) {
  return heif_error{heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}

const char* plugin_name() { return "tovload HEVC decoder (libde265 on worker threads)"; }

// Serves as both the init and deinit callback, as the plugin has no state of its own to set up or
// tear down.
void nothing() {}

// libheif takes the decoder with the highest number for a format, and 0 means the format is not
// supported.
int supports(heif_compression_format format) { return format == heif_compression_HEVC ? priority : 0; }

heif_error new_decoder(void** decoder) {
  de265_decoder_context* context = de265->de265_new_decoder();
  if (!context) return failure("out of memory");
  de265->de265_start_worker_threads(context, decoding_threads);
  // With suppression off, libde265 still outputs pictures that had decoding errors.
  de265->de265_set_parameter_bool(context, DE265_DECODER_PARAM_SUPPRESS_FAULTY_PICTURES, 0);
  *decoder = context;
  return success();
}

void free_decoder(void* decoder) { de265->de265_free_decoder(static_cast<de265_decoder_context*>(decoder)); }

// Pushes each NAL unit of data (each after its 4-byte length).
heif_error push_data(void* decoder, const void* data, size_t size) {
  auto* context = static_cast<de265_decoder_context*>(decoder);
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t at = 0;
  while (at < size) {
    // Since at < size here, the subtraction cannot wrap; comparing at + 4 with size could. With
    // size 9 and a length of 5, at goes 0, 4, 9 and the loop ends.
    if (size - at < 4) return failure("NAL unit length cut short");
    const size_t length = machine::be32(bytes + at);
    at += 4;
    if (length > size - at) return failure("NAL unit cut short");
    de265->de265_push_NAL(context, bytes + at, static_cast<int>(length), 0, nullptr);
    at += length;
  }
  return success();
}

// The decoded picture's planes copied into a new libheif picture.
heif_error to_heif_image(const de265_image* decoded, heif_image** out) {
  const de265_chroma chroma = de265->de265_get_chroma_format(decoded);
  const bool mono = chroma == de265_chroma_mono;
  // The cast works because both enums number the formats alike: 0 mono, 1 for 4:2:0, 2 for 4:2:2,
  // 3 for 4:4:4.
  heif_error error = libheif->heif_image_create(de265->de265_get_image_width(decoded, 0),
                                                de265->de265_get_image_height(decoded, 0),
                                                mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                                static_cast<heif_chroma>(chroma), out);
  if (error.code != heif_error_Ok) return error;
  const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  for (int c = 0; c < (mono ? 1 : 3); ++c) {
    const int bits = de265->de265_get_bits_per_pixel(decoded, c);
    int stride = 0;
    const uint8_t* plane = de265->de265_get_image_plane(decoded, c, &stride);
    const int width = de265->de265_get_image_width(decoded, c), height = de265->de265_get_image_height(decoded, c);
    // From here on *out is owned by this function until it succeeds, so each failure releases it
    // and clears the pointer.
    if (!plane || width <= 0 || height <= 0) {
      libheif->heif_image_release(*out);
      *out = nullptr;
      return failure("no picture decoded");
    }
    error = libheif->heif_image_add_plane(*out, channels[c], width, height, bits);
    if (error.code != heif_error_Ok) {
      libheif->heif_image_release(*out);
      *out = nullptr;
      return error;
    }
    int out_stride = 0;
    uint8_t* to = libheif->heif_image_get_plane(*out, channels[c], &out_stride);
    // Samples above 8 bits take two bytes: a row 100 wide is 100 bytes at 8 bits and 200 at 10.
    // The two strides may differ, so rows are copied one by one.
    const size_t row_bytes = static_cast<size_t>(width) * ((bits + 7) / 8);
    for (int y = 0; y < height; ++y)
      std::memcpy(to + static_cast<size_t>(y) * out_stride, plane + static_cast<size_t>(y) * stride, row_bytes);
  }
  return success();
}

// Decodes what was pushed; the last picture decoded is the one handed on.
heif_error decode_image(void* decoder, heif_image** out) {
  auto* context = static_cast<de265_decoder_context*>(decoder);
  // Tells libde265 that no more data follows, so it can finish and output the pictures it still
  // holds.
  de265->de265_flush_data(context);
  *out = nullptr;
  int more = 0;
  do {
    more = 0;
    // An error ends the loop but keeps a picture already copied to *out.
    if (de265->de265_decode(context, &more) != DE265_OK) break;
    const de265_image* decoded = de265->de265_get_next_picture(context);
    if (decoded) {
      // A later picture replaces the earlier one, which must be released first or it would leak.
      if (*out) libheif->heif_image_release(*out);
      const heif_error error = to_heif_image(decoded, out);
      if (error.code != heif_error_Ok) return error;
      // Only after the copy, because the planes belong to libde265 until the picture is released.
      de265->de265_release_next_picture(context);
    }
  } while (more);
  return success();
}

void set_strict(void*, int) {}

// The leading 3 is the plugin interface version, which tells libheif which fields are present.
// Static storage keeps the table valid after registration.
const heif_decoder_plugin plugin = {
    3, plugin_name, nothing, nothing, supports, new_decoder, free_decoder, push_data, decode_image, set_strict,
    "tovload-libde265",
};

}  // namespace

bool give_hevc_decoder(heif_context* context, int threads) {
  if (!hevc_threads_allowed) return false;
  char unused[reason_bytes];
  // The reason is dropped because a false return leads to another decoder, not to a refused file.
  if (!de265) de265 = library_functions<de265_functions>("HEIF", unused);
  if (!de265) return false;
  decoding_threads = std::max(threads, 1);
  return libheif->heif_register_decoder(context, &plugin).code == heif_error_Ok;
}

}  // namespace tov::loader
