// Opening a picture file and choosing its decoder by the file's signature.
#include "loader/decoders/decode.h"

#include <cerrno>
#include <cstring>

#include "loader/decoders/picture_file.h"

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

int load_picture(const char* path, fitted_picture& out, decode_report& report,
                 char (&reason)[reason_bytes]) {
  reason[0] = '\0';
  report = decode_report{};
  FILE* file = open_picture_file(path, reason);
  if (!file) return load_failed;
  file_closer closer{file};
  unsigned char head[8] = {};
  size_t got = fread(head, 1, sizeof head, file);
  if (ferror(file)) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    return load_failed;
  }
  rewind(file);
  picture_fitter fitter;
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    return decode_jpeg(file, fitter, out, report, reason);
  if (got >= 8 && memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
    return decode_png(file, fitter, out, report, reason);
  if (got >= 6 && (memcmp(head, "GIF87a", 6) == 0 || memcmp(head, "GIF89a", 6) == 0))
    return decode_gif(file, fitter, out, report, reason);
  if (got >= 2 && head[0] == 'B' && head[1] == 'M')
    return decode_bmp(file, fitter, out, report, reason);
  snprintf(reason, reason_bytes, "%s", got == 0 ? "empty file" : "not a picture (PNG, JPEG, GIF or BMP)");
  return load_failed;
}

}  // namespace tov::loader
