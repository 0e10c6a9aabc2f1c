// Fuzz target: the loader's own decoders of PNG rows, GIF frames and
// progressive JPEG scans. The first byte picks the decoder, the rest is the
// file. Each decoder must take the file or leave it to its library, never
// read or write outside its buffers (the sanitizers watch), and keep the
// fitted picture's rectangle on the screen; a PNG or GIF that both the own
// decoder and its library (libpng, giflib) read must give the same picture.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "loader/decoders/decode.h"
#include "loader/decoders/gif_frame.h"
#include "loader/decoders/png_rows.h"
#include "loader/jpeg_bands/jpeg_scans.h"

namespace {

using namespace tov::loader;

fitted_picture own, library;

// The fitted rectangle lies on the screen.
bool placed(const fitted_picture& p) {
  return p.left >= 0 && p.top >= 0 && p.width >= 1 && p.height >= 1 && p.left + p.width <= screen_width &&
         p.top + p.height <= screen_height;
}

bool same(const fitted_picture& a, const fitted_picture& b) {
  return a.rgb == b.rgb && a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Decodes the bytes as a file, with the own decoder first or without it.
int load(const uint8_t* data, size_t size, bool own_first, fitted_picture& out) {
  png_rows_allowed = gif_frame_allowed = own_first;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return -1;
  picture_fitter fitter;
  decode_report report;
  char reason[reason_bytes];
  const bool png = size >= 8 && data[0] == 0x89;
  const int result = png ? decode_png(file, fitter, out, report, reason) : decode_gif(file, fitter, out, report, reason);
  fclose(file);
  png_rows_allowed = gif_frame_allowed = true;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 20)) return 0;
  const int which = data[0] % 3;
  ++data;
  --size;
  if (which == 2) {
    picture_fitter fitter;
    decode_report report;
    const int result = decode_jpeg_scans(data, size, fitter, own, report);
    TOV_FUZZ_CHECK(result == scans_ok || result == scans_unsuitable);
    if (result == scans_ok) TOV_FUZZ_CHECK(placed(own));
    return 0;
  }
  // A PNG's signature or a GIF's header in front of the rest.
  std::vector<uint8_t> file = which == 0 ? std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}
                                         : std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'};
  file.insert(file.end(), data, data + size);
  FILE* probe = fmemopen(file.data(), file.size(), "rb");
  if (!probe) return 0;
  picture_fitter fitter;
  decode_report report;
  bool taken = false;
  if (which == 0) {
    const int result = decode_png_rows(probe, fitter, own, report);
    TOV_FUZZ_CHECK(result == own_decoder_took || result == own_decoder_left);
    taken = result == own_decoder_took;
  } else {
    const int result = decode_gif_frame(probe, fitter, own, report);
    TOV_FUZZ_CHECK(result == own_decoder_took || result == own_decoder_left);
    taken = result == own_decoder_took;
  }
  fclose(probe);
  if (!taken) return 0;
  TOV_FUZZ_CHECK(placed(own));
  // Read by the library alone too: where it reads it, the same picture.
  if (load(file.data(), file.size(), false, library) == load_ok) TOV_FUZZ_CHECK(same(own, library));
  return 0;
}
