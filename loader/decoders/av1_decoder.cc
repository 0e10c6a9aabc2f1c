// The AV1 decoder plugin: the coded data libheif pushes gathered, sent to
// dav1d whole, the decoded planes copied into a libheif picture.
#include "loader/decoders/av1_decoder.h"

#include "loader/decoders/heif_library.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <dav1d/dav1d.h>

#include "loader/decoders/decode.h"

namespace tov::loader {

// Lets libheif decode AV1 through dav1d with a thread count the caller picks. give_av1_decoder
// fills the dav1d function table on first use, stores the thread count and registers the plugin;
// libheif then calls back to open a decoder, push the coded bytes, decode and free. The function
// table and the thread count are shared by all decodings, while the context and coded bytes belong
// to one. The libheif table must be filled before give_av1_decoder runs, since it and decode_image
// call through it.
bool av1_threads_allowed = true;

namespace {

// The functions of dav1d the decoder calls.
#define TOV_DAV1D_FUNCTIONS(X)                                                                  \
  X(dav1d_default_settings) X(dav1d_open) X(dav1d_close) X(dav1d_data_create) X(dav1d_data_unref) \
  X(dav1d_send_data) X(dav1d_get_picture) X(dav1d_picture_unref)

TOV_OPENED_LIBRARY(dav1d_functions, "dav1d", TOV_LIBDAV1D_SONAME, TOV_DAV1D_FUNCTIONS);

// Null until give_av1_decoder opens the library. The callbacks use it unchecked, because the
// plugin is registered only once it is set.
const dav1d_functions* dav1d = nullptr;

// The threads each decoding starts.
int decoding_threads = 1;

// Above libheif's own decoders of AV1 (dav1d's 150, aom's 100).
constexpr int priority = 180;

// One decoding: dav1d's context and the coded data pushed so far.
struct av1_decoding {
  Dav1dContext* context = nullptr;
  // Owned here and replaced at each push; zeroed at first, so the first push finds a size of 0.
  Dav1dData data{};
};

heif_error success() { return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"}; }

// The error carries the pointer itself, so message must outlive the call; the callers pass string
// literals.
heif_error failure(const char* message) {
  return heif_error{heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}

const char* plugin_name() { return "tovload AV1 decoder (dav1d on few threads)"; }

void nothing() {}

int supports(heif_compression_format format) { return format == heif_compression_AV1 ? priority : 0; }

heif_error new_decoder(void** decoder) {
  auto* d = new (std::nothrow) av1_decoding;
  if (!d) return failure("out of memory");
  Dav1dSettings settings;
  dav1d->dav1d_default_settings(&settings);
  settings.n_threads = decoding_threads;
  settings.max_frame_delay = 1;  // a still picture: no frames decoded ahead
  settings.all_layers = 0;
  // A limit in pixels, so dav1d itself refuses a frame larger than the loader accepts.
  settings.frame_size_limit = static_cast<unsigned>(max_area);
  if (dav1d->dav1d_open(&d->context, &settings) != 0) {
    delete d;
    return failure("dav1d cannot start");
  }
  *decoder = d;
  return success();
}

void free_decoder(void* decoder) {
  auto* d = static_cast<av1_decoding*>(decoder);
  dav1d->dav1d_data_unref(&d->data);
  dav1d->dav1d_close(&d->context);
  delete d;
}

// Adds size bytes of coded data after those pushed before.
heif_error push_data(void* decoder, const void* data, size_t size) {
  auto* d = static_cast<av1_decoding*>(decoder);
  Dav1dData joined{};
  // The old bytes are let go only after the copy, so a failed allocation leaves them as they were.
  // With 300 bytes held and 200 pushed, 500 are allocated and the new ones start at offset 300.
  uint8_t* to = dav1d->dav1d_data_create(&joined, d->data.sz + size);
  if (!to) return failure("out of memory");
  if (d->data.sz) std::memcpy(to, d->data.data, d->data.sz);
  std::memcpy(to + d->data.sz, data, size);
  dav1d->dav1d_data_unref(&d->data);
  d->data = joined;
  return success();
}

// Sends the coded data and takes the picture dav1d makes of it.
heif_error decode_image(void* decoder, heif_image** out) {
  auto* d = static_cast<av1_decoding*>(decoder);
  *out = nullptr;
  Dav1dPicture picture{};
  bool flushed = false;
  for (;;) {
    int result = dav1d->dav1d_send_data(d->context, &d->data);
    // EAGAIN here means dav1d takes no more input until a picture is fetched, so it is no error;
    // what was not taken stays in d->data for the next round.
    if (result < 0 && result != DAV1D_ERR(EAGAIN)) return failure("broken AV1 data");
    result = dav1d->dav1d_get_picture(d->context, &picture);
    if (!flushed && result == DAV1D_ERR(EAGAIN)) {
      // With all data handed over, one more round lets dav1d give out what it still holds; a
      // second EAGAIN then ends the loop as a failure.
      if (d->data.sz == 0) flushed = true;
      continue;
    }
    if (result < 0) return failure("no picture decoded");
    break;
  }
  heif_chroma chroma = heif_chroma_420;
  switch (picture.p.layout) {
    case DAV1D_PIXEL_LAYOUT_I400: chroma = heif_chroma_monochrome; break;
    case DAV1D_PIXEL_LAYOUT_I422: chroma = heif_chroma_422; break;
    case DAV1D_PIXEL_LAYOUT_I444: chroma = heif_chroma_444; break;
    default: break;
  }
  const bool mono = chroma == heif_chroma_monochrome;
  heif_error error = libheif->heif_image_create(picture.p.w, picture.p.h,
                                                mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma, out);
  const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  for (int c = 0; c < (mono ? 1 : 3) && error.code == heif_error_Ok; ++c) {
    int width = picture.p.w, height = picture.p.h;
    // Halved chroma sides round up to cover an odd last column or row: a 5 x 3 picture has 3 x 2
    // chroma in 4:2:0 and 3 x 3 in 4:2:2.
    if (c > 0 && chroma != heif_chroma_444) width = (width + 1) / 2;
    if (c > 0 && chroma == heif_chroma_420) height = (height + 1) / 2;
    error = libheif->heif_image_add_plane(*out, channels[c], width, height, picture.p.bpc);
    if (error.code != heif_error_Ok) break;
    int out_stride = 0;
    uint8_t* to = libheif->heif_image_get_plane(*out, channels[c], &out_stride);
    const auto* from = static_cast<const uint8_t*>(picture.data[c]);
    // dav1d keeps one stride for luma and one shared by both chroma planes.
    const ptrdiff_t stride = picture.stride[c > 0 ? 1 : 0];
    // Samples above 8 bits take two bytes: 10 bits give (10 + 7) / 8 = 2. Rows are copied singly
    // because the two strides may differ.
    const size_t row_bytes = static_cast<size_t>(width) * ((picture.p.bpc + 7) / 8);
    for (int y = 0; y < height; ++y) std::memcpy(to + static_cast<size_t>(y) * out_stride, from + y * stride, row_bytes);
  }
  dav1d->dav1d_picture_unref(&picture);
  // A partly filled picture is released, so an error always comes with a null *out.
  if (error.code != heif_error_Ok && *out) {
    libheif->heif_image_release(*out);
    *out = nullptr;
  }
  return error;
}

void set_strict(void*, int) {}

// The entries are positional, in the order libheif declares them; nothing stands for both set-up
// and tear-down.
const heif_decoder_plugin plugin = {
    3, plugin_name, nothing, nothing, supports, new_decoder, free_decoder, push_data, decode_image, set_strict,
    "tovload-dav1d",
};

}  // namespace

bool give_av1_decoder(heif_context* context, int threads) {
  if (!av1_threads_allowed) return false;
  char unused[reason_bytes];
  if (!dav1d) dav1d = library_functions<dav1d_functions>("AVIF", unused);
  if (!dav1d) return false;
  // At least 1, because dav1d reads 0 as leave to choose the number itself. new_decoder reads this
  // value, so it holds for every decoder opened until the next call.
  decoding_threads = std::max(threads, 1);
  return libheif->heif_register_decoder(context, &plugin).code == heif_error_Ok;
}

}  // namespace tov::loader
