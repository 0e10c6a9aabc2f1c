// TIFF through libtiff, read from the loader's open file (never mapped into
// memory): the first page, in every kind TIFFRGBAImage reads (RGB, grey,
// palette, CMYK, YCbCr, Lab; strips or tiles; any of libtiff's codecs),
// with associated or unassociated alpha over black. Rows come in bands of
// whole strips or tiles; a file cut short shows every whole strip or tile
// before the cut. libtiff turns nothing itself (it only flips, and never
// transposes): a picture whose orientation tag says it stands otherwise is
// gathered whole as stored and turned upright here. libtiff has no way of
// decoding a picture smaller. Its messages are kept, never printed: the
// first error is the reason a file is refused. libtiff is opened when the
// first TIFF file is decoded (shared_library.h).
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include <tiffio.h>

#include "loader/decoders/decode.h"
#include "loader/decoders/opened_library.h"
#include "loader/picture/exif_orientation.h"
#include "loader/picture/upright.h"

namespace tov::loader {

namespace {

// The functions of libtiff this decoder calls.
#define TOV_TIFF_FUNCTIONS(X)                                                                             \
  X(TIFFSetErrorHandler) X(TIFFSetWarningHandler) X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree)          \
  X(TIFFOpenOptionsSetErrorHandlerExtR) X(TIFFOpenOptionsSetWarningHandlerExtR)                           \
  X(TIFFOpenOptionsSetMaxSingleMemAlloc) X(TIFFClientOpenExt) X(TIFFClose) X(TIFFIsTiled) X(TIFFGetField) \
  X(TIFFGetFieldDefaulted) X(TIFFRGBAImageOK) X(TIFFRGBAImageBegin) X(TIFFRGBAImageGet) X(TIFFRGBAImageEnd)

TOV_OPENED_LIBRARY(tiff_functions, "libtiff", TOV_LIBTIFF_SONAME, TOV_TIFF_FUNCTIONS);

// libtiff, once a file has needed it.
const tiff_functions* libtiff = nullptr;

// The first error libtiff reports for this file.
struct tiff_messages {
  char* reason;
  int errors = 0;
};

int on_error(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto* messages = static_cast<tiff_messages*>(user);
  if (messages->errors++ == 0) {
    char text[160];
    vsnprintf(text, sizeof text, format, arguments);
    // Messages that name the file start with its name, given as "".
    const char* start = std::strncmp(text, ": ", 2) == 0 ? text + 2 : text;
    // A strip that is not whole: libtiff names the scanline it wanted.
    if (std::strncmp(start, "Read error", 10) == 0) snprintf(messages->reason, reason_bytes, "broken TIFF: cut short");
    else snprintf(messages->reason, reason_bytes, "broken TIFF: %s", start);
  }
  return 1;  // handled: nothing printed
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff's access to the open file, from its current position on.
tmsize_t file_read(thandle_t file, void* buffer, tmsize_t size) {
  return static_cast<tmsize_t>(fread(buffer, 1, static_cast<size_t>(size), static_cast<FILE*>(file)));
}
tmsize_t file_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t file_seek(thandle_t file, toff_t offset, int whence) {
  auto* f = static_cast<FILE*>(file);
  if (offset > static_cast<toff_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(offset), whence) != 0)
    return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(f));
}
int file_close(thandle_t) { return 0; }  // the loader closes the file
toff_t file_size(thandle_t file) {
  auto* f = static_cast<FILE*>(file);
  const off_t at = ftello(f);
  fseeko(f, 0, SEEK_END);
  const off_t size = ftello(f);
  fseeko(f, at, SEEK_SET);
  return static_cast<toff_t>(size < 0 ? 0 : size);
}
int no_map(thandle_t, void**, toff_t*) { return 0; }
void no_unmap(thandle_t, void*, toff_t) {}

// What the decoding holds, released whatever happens.
struct tiff_job {
  TIFF* tiff = nullptr;
  TIFFRGBAImage image{};
  bool image_begun = false;
  ~tiff_job() {
    if (image_begun) libtiff->TIFFRGBAImageEnd(&image);
    if (tiff) libtiff->TIFFClose(tiff);
  }
};

// libtiff's packed pixels as red, green, blue.
void to_rgb(const uint32_t* abgr, uint8_t* rgb, int width) {
  for (int i = 0; i < width; ++i, rgb += 3) {
    rgb[0] = static_cast<uint8_t>(TIFFGetR(abgr[i]));
    rgb[1] = static_cast<uint8_t>(TIFFGetG(abgr[i]));
    rgb[2] = static_cast<uint8_t>(TIFFGetB(abgr[i]));
  }
}

// The rows of one strip or row of tiles, and the rows read at once: whole
// strips or tiles, at least 64 rows.
void block_rows(TIFF* tiff, int height, int& block, int& band) {
  uint32_t rows = 0;
  if (libtiff->TIFFIsTiled(tiff)) libtiff->TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
  else libtiff->TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
  block = rows == 0 || rows > static_cast<uint32_t>(height) ? height : static_cast<int>(rows);
  band = std::min(height, (63 + block) / block * block);
}

// Reads rows y to y + n - 1 into pixels (n x width). Returns the rows read:
// n, or when the band fails (a file cut short), the whole blocks of it
// read one by one before the one that fails.
int read_band(TIFFRGBAImage& image, uint32_t* pixels, int width, int y, int n, int block) {
  auto read = [&](int from, int rows) {
    uint32_t* at = pixels + static_cast<size_t>(from - y) * width;
    std::fill(at, at + static_cast<size_t>(width) * rows, 0u);
    image.row_offset = from;
    image.col_offset = 0;
    return libtiff->TIFFRGBAImageGet(&image, at, static_cast<uint32_t>(width), static_cast<uint32_t>(rows)) != 0;
  };
  if (read(y, n)) return n;
  int done = 0;
  while (done < n && read(y + done, std::min(block, n - done))) done += std::min(block, n - done);
  return done;
}

}  // namespace

int decode_tiff(FILE* file, picture_fitter& fitter, fitted_picture& out, decode_report& report,
                char (&reason)[reason_bytes]) {
  report.format = "TIFF";
  reason[0] = '\0';
  libtiff = library_functions<tiff_functions>(report.format, reason);
  if (!libtiff) return load_failed;
  libtiff->TIFFSetErrorHandler(nullptr);  // nothing sent to libtiff's own handlers is printed
  libtiff->TIFFSetWarningHandler(nullptr);
  tiff_messages messages{reason};
  TIFFOpenOptions* options = libtiff->TIFFOpenOptionsAlloc();
  if (!options) {
    snprintf(reason, reason_bytes, "out of memory");
    return load_failed;
  }
  libtiff->TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &messages);
  libtiff->TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, nullptr);
  libtiff->TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(max_upright_bytes));
  tiff_job job;
  // "m": the file is read, never mapped (a file that shrinks while mapped
  // would end the loader).
  job.tiff = libtiff->TIFFClientOpenExt("", "rm", file, file_read, file_write, file_seek, file_close, file_size,
                                        no_map, no_unmap, options);
  libtiff->TIFFOpenOptionsFree(options);
  if (!job.tiff) {
    if (!messages.errors) snprintf(reason, reason_bytes, "broken TIFF");
    return load_failed;
  }
  char message[1024] = "";
  // Stop on a strip or tile that cannot be read: else libtiff goes on with
  // the rows of the one before in its place.
  if (!libtiff->TIFFRGBAImageOK(job.tiff, message) ||
      !libtiff->TIFFRGBAImageBegin(&job.image, job.tiff, 1, message)) {
    snprintf(reason, reason_bytes, "TIFF of a kind not read: %.160s", message);
    return load_failed;
  }
  job.image_begun = true;
  const int width = static_cast<int>(job.image.width), height = static_cast<int>(job.image.height);
  if (job.image.width == 0 || job.image.height == 0 ||
      static_cast<long long>(job.image.width) * job.image.height > max_area) {
    snprintf(reason, reason_bytes, "picture of unusable size (%u x %u)", job.image.width, job.image.height);
    return load_failed;
  }
  int orientation = job.image.orientation >= 1 && job.image.orientation <= 8 ? job.image.orientation : 1;
  job.image.req_orientation = job.image.orientation;  // rows as stored: libtiff flips nothing
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  if (orientation != orientation_upright && row_bytes * static_cast<size_t>(height) > max_upright_bytes)
    orientation = orientation_upright;  // too large to turn: shown as stored
  const bool turns = orientation_turns(orientation);
  report.orientation = orientation;
  report.source_width = report.decoded_width = turns ? height : width;
  report.source_height = report.decoded_height = turns ? width : height;
  const bool upright = orientation == orientation_upright;

  int block = 0, band = 0;
  block_rows(job.tiff, height, block, band);
  std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[static_cast<size_t>(width) * band]);
  std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[upright ? row_bytes : row_bytes * height]);
  if (!pixels || !rgb) {
    snprintf(reason, reason_bytes, "out of memory for a %d x %d picture", width, height);
    return load_failed;
  }
  report.buffer_bytes = static_cast<size_t>(width) * band * 4 + (upright ? row_bytes : row_bytes * height);
  if (upright) fitter.begin(width, height, width, height, out);
  else memset(rgb.get(), 0, row_bytes * height);  // rows never read stay black
  int rows = 0;
  for (int y = 0; y < height; y += band) {
    const int n = std::min(band, height - y);
    const int read = read_band(job.image, pixels.get(), width, y, n, block);
    for (int r = 0; r < read; ++r) {
      const uint32_t* row = pixels.get() + static_cast<size_t>(r) * width;
      if (upright) {
        to_rgb(row, rgb.get(), width);
        fitter.row(rgb.get());
      } else {
        to_rgb(row, rgb.get() + row_bytes * static_cast<size_t>(y + r), width);
      }
    }
    rows = y + read;
    if (read < n) break;
  }
  if (rows == 0) {
    if (!messages.errors) snprintf(reason, reason_bytes, "broken TIFF: no rows decoded");
    else if (std::strcmp(reason, "broken TIFF: cut short") == 0)
      snprintf(reason, reason_bytes, "broken TIFF: cut short before its first rows");
    return load_failed;
  }
  if (upright) {
    fitter.finish();
    return load_ok;
  }
  const stored_picture stored{rgb.get(), row_bytes, 3, width, height};
  if (fit_upright(stored, orientation, report.source_width, report.source_height, fitter, out) != load_ok) {
    snprintf(reason, reason_bytes, "out of memory");
    return load_failed;
  }
  return load_ok;
}

}  // namespace tov::loader
