// GIF through giflib: the first frame, placed on the logical screen as the
// file describes; transparent pixels and the screen around the frame are
// black. Interlaced frames are put back in row order, held whole (a byte a
// pixel; one larger than the loader's bound on memory is refused); the rows
// of the others are handed on as they are read. A frame that breaks off
// shows the rows read before. The frame decoder (gif_frame.h) takes the
// files it can first, to the same rows, faster (own_decoder.h).
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>

#include "loader/decoders/decode.h"
#include "loader/decoders/gif_frame.h"
#include "loader/decoders/own_decoder.h"
#include "loader/picture/memory_bound.h"

namespace tov::loader {

namespace {

// giflib reads through this from the open file.
int read_file(GifFileType* gif, GifByteType* bytes, int length) {
  return static_cast<int>(fread(bytes, 1, static_cast<size_t>(length), static_cast<FILE*>(gif->UserData)));
}

// Fills reason with giflib's message for code.
int fail(char (&reason)[reason_bytes], int code) {
  const char* text = GifErrorString(code);
  snprintf(reason, reason_bytes, "broken GIF: %.160s", text ? text : "unreadable");
  return load_failed;
}

// What the decoding holds, released whatever happens.
struct gif_job {
  GifFileType* gif = nullptr;
  uint8_t* indices = nullptr;  // the first frame (or, not interlaced, a row of it), one colour index a pixel
  uint8_t* rgb = nullptr;      // one row of red, green, blue
  ~gif_job() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
    free(indices);
    free(rgb);
  }
};

// The giflib path, from the file's start.
int decode_with_giflib(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                       char (&reason)[reason_bytes]) {
  gif_job job;
  int error = 0;
  job.gif = DGifOpen(file, read_file, &error);
  if (!job.gif) return fail(reason, error);
  GifFileType* gif = job.gif;
  report.format = "GIF";
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return fail(reason, gif->Error);
    if (type == TERMINATE_RECORD_TYPE) {
      snprintf(reason, reason_bytes, "broken GIF: no picture in it");
      return load_failed;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return fail(reason, gif->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
          transparent = control.TransparentColor;
      }
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return fail(reason, gif->Error);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return fail(reason, gif->Error);
    break;
  }
  const GifImageDesc& frame = gif->Image;
  int width = gif->SWidth, height = gif->SHeight;
  // A screen smaller than its first frame (some writers leave it 0) takes
  // the frame's size.
  if (width < frame.Left + frame.Width) width = frame.Left + frame.Width;
  if (height < frame.Top + frame.Height) height = frame.Top + frame.Height;
  report.source_width = report.decoded_width = width;
  report.source_height = report.decoded_height = height;
  if (width <= 0 || height <= 0 || width > max_side || height > max_side ||
      static_cast<long long>(width) * height > max_area) {
    snprintf(reason, reason_bytes, "picture of unusable size (%d x %d)", width, height);
    return load_failed;
  }
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map) {
    snprintf(reason, reason_bytes, "broken GIF: no colour table");
    return load_failed;
  }
  // Only the frame is held, or a row of it; the screen around it is black.
  // Each row of the frame is written by the decoder before it is read.
  const size_t frame_rows = frame.Interlace ? static_cast<size_t>(frame.Height) : 1;
  const size_t area = static_cast<size_t>(frame.Width) * frame_rows;
  if (area > max_decoding_bytes) return refuse_too_large(reason, width, height);
  job.indices = static_cast<uint8_t*>(malloc(area ? area : 1));
  job.rgb = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * 3));
  if (!job.indices || !job.rgb) {
    snprintf(reason, reason_bytes, "out of memory for a %d x %d picture", width, height);
    return load_failed;
  }
  report.buffer_bytes = area + static_cast<size_t>(width) * 3;
  // A frame that breaks off shows the rows read before (in the pass where
  // it broke, those above the row it broke in); the rest is black.
  int passes = frame.Interlace ? 4 : 1, broken_pass = passes, broken_row = 0;
  for (int pass = 0; pass < passes && broken_pass == passes && frame.Interlace; ++pass) {
    int y0 = interlace_first_row[pass];
    int dy = interlace_row_step[pass];
    for (int y = y0; y < frame.Height; y += dy) {
      uint8_t* row = job.indices + static_cast<size_t>(y) * frame.Width;
      if (DGifGetLine(gif, row, frame.Width) == GIF_ERROR) {
        if (pass == 0 && y == 0) return fail(reason, gif->Error);
        broken_pass = pass;
        broken_row = y;
        break;
      }
    }
  }
  auto was_read = [&](int y) {
    int pass = 0;
    if (frame.Interlace) pass = y % 8 == 0 ? 0 : y % 8 == 4 ? 1 : y % 4 == 2 ? 2 : 3;
    return pass < broken_pass || (pass == broken_pass && y < broken_row);
  };
  // Pixels outside the frame, transparent ones and indices past the colour
  // table are black.
  fitter.begin(width, height, width, height, out);
  for (int y = 0; y < height; ++y) {
    memset(job.rgb, 0, static_cast<size_t>(width) * 3);
    const int frame_y = y - frame.Top;
    if (frame_y >= 0 && frame_y < frame.Height && !frame.Interlace && broken_pass == passes &&
        DGifGetLine(gif, job.indices, frame.Width) == GIF_ERROR) {
      if (frame_y == 0) return fail(reason, gif->Error);
      broken_pass = 0;
      broken_row = frame_y;
    }
    if (frame_y >= 0 && frame_y < frame.Height && was_read(frame_y)) {
      const uint8_t* row = job.indices + (frame.Interlace ? static_cast<size_t>(frame_y) * frame.Width : 0);
      uint8_t* px = job.rgb + frame.Left * 3;
      for (int x = 0; x < frame.Width; ++x, px += 3) {
        int index = row[x];
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        px[0] = c.Red;
        px[1] = c.Green;
        px[2] = c.Blue;
      }
    }
    fitter.row(job.rgb);
  }
  fitter.finish();
  return load_ok;
}

}  // namespace

int decode_gif(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
               char (&reason)[reason_bytes]) {
  return decode_own_first(decode_gif_frame, gif_frame_allowed, decode_with_giflib, file, fitter, out, report,
                          reason);
}

}  // namespace tov::loader
