// WebP through libwebp: lossy and lossless, with alpha laid over black,
// decoded by the library straight to the fitted size (its rescaler averages
// areas, as the fitter does), incrementally, so that a file cut short shows
// the rows it holds. Of an animation, the first frame on its canvas, found
// by the demuxer (which also reads an animation cut short after it). An
// Exif orientation in the file's EXIF chunk is applied. libwebp holds a
// lossless picture (and a lossy one's alpha) whole while it decodes it: a
// picture for which that would pass the loader's bound is refused.
#include <cstring>
#include <memory>
#include <new>

#include <webp/decode.h>
#include <webp/demux.h>

#include "loader/decoders/decode.h"
#include "loader/decoders/picture_file.h"
#include "loader/picture/exif_orientation.h"
#include "loader/picture/memory_bound.h"
#include "loader/picture/upright.h"

namespace tov::loader {

namespace {

// What the decoding holds, released whatever happens.
struct webp_job {
  WebPDecoderConfig config{};
  WebPDemuxer* demux = nullptr;
  WebPIterator frame{};
  bool has_frame = false;
  WebPIDecoder* decoder = nullptr;
  ~webp_job() {
    if (decoder) WebPIDelete(decoder);
    WebPFreeDecBuffer(&config.output);  // decoded into: not freed with the decoder
    if (has_frame) WebPDemuxReleaseIterator(&frame);
    if (demux) WebPDemuxDelete(demux);
  }
};

int fail(char (&reason)[reason_bytes], const char* text) {
  snprintf(reason, reason_bytes, "%s", text);
  return load_failed;
}

// The orientation in the file's EXIF chunk, if it has one.
int orientation_of(WebPDemuxer* demux) {
  if (!demux || !(WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG)) return orientation_upright;
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) return orientation_upright;
  int orientation = exif_data_orientation(chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

}  // namespace

int decode_webp(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                char (&reason)[reason_bytes]) {
  report.format = "WebP";
  file_bytes bytes;
  if (read_whole_file(file, max_whole_file_bytes, 0, bytes, reason) != load_ok) return load_failed;
  webp_job job;
  if (!WebPInitDecoderConfig(&job.config)) return fail(reason, "libwebp of another version");
  const uint8_t* data = bytes.data.get();
  size_t size = bytes.size;
  if (WebPGetFeatures(data, size, &job.config.input) != VP8_STATUS_OK)
    return fail(reason, "broken WebP: no picture header");
  WebPData whole{data, size};
  WebPDemuxState state;
  job.demux = WebPDemuxPartial(&whole, &state);
  int canvas_width = job.config.input.width, canvas_height = job.config.input.height;
  int left = 0, top = 0;
  if (job.config.input.has_animation) {
    // The first frame, decoded alone (the decoder takes no animation).
    job.has_frame = job.demux && WebPDemuxGetFrame(job.demux, 1, &job.frame);
    if (!job.has_frame || !job.frame.complete) return fail(reason, "broken WebP: no whole first frame");
    canvas_width = static_cast<int>(WebPDemuxGetI(job.demux, WEBP_FF_CANVAS_WIDTH));
    canvas_height = static_cast<int>(WebPDemuxGetI(job.demux, WEBP_FF_CANVAS_HEIGHT));
    left = job.frame.x_offset;
    top = job.frame.y_offset;
    data = job.frame.fragment.bytes;
    size = job.frame.fragment.size;
    if (WebPGetFeatures(data, size, &job.config.input) != VP8_STATUS_OK)
      return fail(reason, "broken WebP: no picture header in the first frame");
  }
  const int frame_width = job.config.input.width, frame_height = job.config.input.height;
  if (canvas_width <= 0 || canvas_height <= 0 || left + frame_width > canvas_width ||
      top + frame_height > canvas_height)
    return fail(reason, "broken WebP: frame outside its canvas");
  report.orientation = orientation_of(job.demux);
  const bool turns = orientation_turns(report.orientation);
  report.source_width = turns ? canvas_height : canvas_width;
  report.source_height = turns ? canvas_width : canvas_height;

  // What libwebp holds of the frame while it decodes it: a lossless one
  // whole (4 bytes a pixel), a lossy one's alpha plane and its coded form
  // (2 bytes a pixel).
  const size_t frame_area = static_cast<size_t>(frame_width) * static_cast<size_t>(frame_height);
  const WebPBitstreamFeatures& features = job.config.input;
  size_t held = bytes.size + (features.format == 2 ? 4 * frame_area : features.has_alpha ? 2 * frame_area : 0);
  // A frame that is the whole canvas is decoded at the fitted size (turned
  // back to the stored orientation).
  int fitted_width = 0, fitted_height = 0;
  fit_size(report.source_width, report.source_height, fitted_width, fitted_height);
  int width = turns ? fitted_height : fitted_width, height = turns ? fitted_width : fitted_height;
  const bool whole_canvas = left == 0 && top == 0 && frame_width == canvas_width && frame_height == canvas_height;
  if (whole_canvas && (width != canvas_width || height != canvas_height)) {
    job.config.options.use_scaling = 1;
    job.config.options.scaled_width = width;
    job.config.options.scaled_height = height;
  } else {
    width = frame_width;
    height = frame_height;
  }
  held += static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (held > max_decoding_bytes) return refuse_too_large(reason, canvas_width, canvas_height);
  job.config.output.colorspace = MODE_rgbA;  // premultiplied: the colour already over black
  job.decoder = WebPIDecode(nullptr, 0, &job.config);
  if (!job.decoder) return fail(reason, "out of memory");
  // SUSPENDED: the file is cut short; an error may come after many rows.
  const VP8StatusCode status = WebPIUpdate(job.decoder, data, size);
  int ready = 0, decoded_width = 0, decoded_height = 0, stride = 0;
  uint8_t* rgba = WebPIDecGetRGB(job.decoder, &ready, &decoded_width, &decoded_height, &stride);
  if (!rgba || ready <= 0 || decoded_width != width || decoded_height != height) {
    const bool cut = status == VP8_STATUS_SUSPENDED || status == VP8_STATUS_OK;
    return fail(reason, cut ? "broken WebP: cut short before its first rows" : "broken WebP: no rows decoded");
  }
  report.decoded_width = turns ? height : width;
  report.decoded_height = turns ? width : height;
  report.buffer_bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  // Rows the file did not hold are black.
  if (ready < height) memset(rgba + static_cast<size_t>(ready) * stride, 0, static_cast<size_t>(height - ready) * stride);
  if (whole_canvas) {
    const stored_picture stored{rgba, static_cast<size_t>(stride), 4, width, height};
    if (fit_upright(stored, report.orientation, report.source_width, report.source_height, fitter, out) != load_ok)
      return fail(reason, "out of memory");
    return load_ok;
  }
  // A first frame smaller than its canvas: laid on a black canvas, a
  // canvas row at a time.
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[static_cast<size_t>(canvas_width) * 3]);
  if (!line) return fail(reason, "out of memory");
  report.decoded_width = report.source_width;
  report.decoded_height = report.source_height;
  upright_fitter upright;
  upright.begin(fitter, report.orientation, report.source_width, report.source_height, canvas_width, canvas_height,
                out);
  for (int y = 0; y < canvas_height; ++y) {
    std::memset(line.get(), 0, static_cast<size_t>(canvas_width) * 3);
    if (y >= top && y < top + height) {
      const uint8_t* s = rgba + static_cast<size_t>(y - top) * stride;
      uint8_t* d = line.get() + static_cast<size_t>(left) * 3;
      for (int x = 0; x < width; ++x, s += 4, d += 3) memcpy(d, s, 3);
    }
    upright.row(line.get());
  }
  upright.finish();
  return load_ok;
}

}  // namespace tov::loader
