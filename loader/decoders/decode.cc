// Opening a picture file and choosing its decoder by the file's signature.
#include "loader/decoders/decode.h"

#include <cerrno>
#include <cstring>

#include "loader/decoders/picture_file.h"
#include "loader/decoders/signature.h"

namespace tov::loader {

namespace {

// Closes the file when the load ends, however it ends.
struct file_closer {
  FILE* file;
  ~file_closer() {
    if (file) fclose(file);
  }
};

}  // namespace

// Sniffs the first signature_bytes of the file, then returns the chosen decoder's result
// unchanged; the fitter lives on this stack frame, so it lasts only for the one decode.
int load_picture(const char* path, fitted_picture& out, decode_report& report,
                 char (&reason)[reason_bytes]) {
  reason[0] = '\0';
  report = decode_report{};
  FILE* file = open_picture_file(path, reason);
  if (!file) return load_failed;
  // From here each return closes the file, so a decoder must not close it itself.
  file_closer closer{file};
  unsigned char head[signature_bytes] = {};
  size_t got = fread(head, 1, sizeof head, file);
  // A short read alone is no failure: a file smaller than the signature buffer goes on to
  // format_of with its real length in got.
  if (ferror(file)) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    return load_failed;
  }
  // Decoders expect offset 0; decode_bmp, for one, reads its header without seeking first. This
  // also clears the end-of-file mark a short file leaves.
  rewind(file);
  picture_fitter fitter;
  switch (format_of(head, got)) {
    case picture_format::jpeg: return decode_jpeg(file, fitter, out, report, reason);
    case picture_format::png: return decode_png(file, fitter, out, report, reason);
    case picture_format::gif: return decode_gif(file, fitter, out, report, reason);
    case picture_format::bmp: return decode_bmp(file, fitter, out, report, reason);
    case picture_format::webp: return decode_webp(file, fitter, out, report, reason);
    case picture_format::heif: return decode_heif(file, false, fitter, out, report, reason);
    case picture_format::avif: return decode_heif(file, true, fitter, out, report, reason);
    case picture_format::tiff: return decode_tiff(file, fitter, out, report, reason);
    case picture_format::none: break;
  }
  // Reached only when no decoder was chosen; got tells a file of zero bytes from one with an
  // unknown signature.
  snprintf(reason, reason_bytes, "%s",
           got == 0 ? "empty file" : "not a picture (PNG, JPEG, GIF, BMP, WebP, HEIC, AVIF or TIFF)");
  return load_failed;
}

}  // namespace tov::loader
