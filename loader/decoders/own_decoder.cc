// The own decoder tried first, the library behind it.
#include "loader/decoders/own_decoder.h"

namespace tov::loader {

// Chooses between two decoders for one file and holds the opening and closing steps of an own
// decoder's rows; decode_own_first falls back to the library on any code but own_decoder_took.
int decode_own_first(own_decoder* own, bool allowed, library_decoder* library, FILE* file, picture_fitter& fitter,
                     fitted_picture& out, decode_report& report, char (&reason)[reason_bytes]) {
  if (allowed && own(file, fitter, out, report) == own_decoder_took) return load_ok;
  rewind(file);
  // Clears whatever the own decoder filled in before it gave up.
  report = decode_report{};
  return library(file, fitter, out, report, reason);
}

void begin_own_rows(const char* format, int width, int height, size_t buffer_bytes, picture_fitter& fitter,
                    fitted_picture& out, decode_report& report) {
  report.format = format;
  report.source_width = report.decoded_width = width;
  report.source_height = report.decoded_height = height;
  report.buffer_bytes = buffer_bytes;
  // Source and decoded sizes are equal, as no scaling happens before the fitter.
  fitter.begin(width, height, width, height, out);
}

int end_own_rows(picture_fitter& fitter, bool whole) {
  fitter.finish();
  return whole ? own_decoder_took : own_decoder_left;
}

}  // namespace tov::loader
