// TIFF through libtiff, read from the loader's open file (never mapped into
// memory), or on several processors from its bytes read whole, where up to
// three readers of their own decode bands side by side while the rows are
// fitted: the first page, in every kind TIFFRGBAImage reads (RGB, grey,
// palette, CMYK, YCbCr, Lab; strips or tiles; any of libtiff's codecs),
// with associated or unassociated alpha over black. Rows come in bands of
// whole strips or tiles; a file cut short shows every whole strip or tile
// before the cut. A strip or row of tiles larger than a band (a picture
// stored in one strip, say) is read in bands of fewer rows; a strip of the
// common kinds (8-bit RGB, grey or palette) a row at a time, its rows
// made as TIFFRGBAImage makes them, so that no strip is ever held decoded
// whole. libtiff turns nothing itself (it only flips, and never
// transposes): a picture whose orientation tag says it stands otherwise is
// fitted as stored and turned upright (upright.h). libtiff has no way of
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
#include "loader/decoders/picture_file.h"
#include "loader/picture/alpha_over_black.h"
#include "loader/picture/exif_orientation.h"
#include "loader/picture/memory_bound.h"
#include "loader/picture/upright.h"
#include "loader/picture/workers.h"

namespace tov::loader {

namespace {

// The functions of libtiff this decoder calls.
#define TOV_TIFF_FUNCTIONS(X)                                                                             \
  X(TIFFSetErrorHandler) X(TIFFSetWarningHandler) X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree)          \
  X(TIFFOpenOptionsSetErrorHandlerExtR) X(TIFFOpenOptionsSetWarningHandlerExtR)                           \
  X(TIFFOpenOptionsSetMaxSingleMemAlloc) X(TIFFClientOpenExt) X(TIFFClose) X(TIFFIsTiled) X(TIFFGetField) \
  X(TIFFGetFieldDefaulted) X(TIFFRGBAImageOK) X(TIFFRGBAImageBegin) X(TIFFRGBAImageGet) X(TIFFRGBAImageEnd)    \
  X(TIFFReadScanline) X(TIFFScanlineSize)

TOV_OPENED_LIBRARY(tiff_functions, "libtiff", TOV_LIBTIFF_SONAME, TOV_TIFF_FUNCTIONS);

// libtiff, once a file has needed it.
const tiff_functions* libtiff = nullptr;

// The first error libtiff reports for this file.
struct tiff_messages {
  char* reason;
  int errors = 0;
  bool too_large = false;  // the first error was an allocation past the bound
};

// The most libtiff allocates at once (a strip or tile decoded whole, its
// coded bytes): with the band and a second such allocation, within the
// loader's bound.
constexpr size_t max_tiff_allocation = (max_decoding_bytes - max_band_bytes) / 2;

int on_error(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto* messages = static_cast<tiff_messages*>(user);
  if (messages->errors++ == 0) {
    char text[160];
    vsnprintf(text, sizeof text, format, arguments);
    // Messages that name the file start with its name, given as "".
    const char* start = std::strncmp(text, ": ", 2) == 0 ? text + 2 : text;
    // A strip that is not whole: libtiff names the scanline it wanted.
    if (std::strncmp(start, "Read error", 10) == 0) snprintf(messages->reason, reason_bytes, "broken TIFF: cut short");
    else if (std::strstr(start, "beyond the") && std::strstr(start, "byte limit")) messages->too_large = true;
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

// The file's bytes read whole, as libtiff reads them through one reader:
// each reader has its own place in them.
struct memory_source {
  const uint8_t* data;
  size_t size;
  uint64_t at = 0;
};
tmsize_t memory_read(thandle_t handle, void* buffer, tmsize_t size) {
  auto* m = static_cast<memory_source*>(handle);
  const uint64_t n = m->at >= m->size ? 0 : std::min<uint64_t>(static_cast<uint64_t>(size), m->size - m->at);
  if (n) std::memcpy(buffer, m->data + m->at, static_cast<size_t>(n));
  m->at += n;
  return static_cast<tmsize_t>(n);
}
toff_t memory_seek(thandle_t handle, toff_t offset, int whence) {
  auto* m = static_cast<memory_source*>(handle);
  const uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  m->at = base + offset;
  return static_cast<toff_t>(m->at);
}
toff_t memory_size(thandle_t handle) { return static_cast<toff_t>(static_cast<memory_source*>(handle)->size); }

// One reader of the picture: its own TIFF and image, the messages for it
// and its place in the file's bytes when they are read whole; released
// whatever happens.
struct tiff_reader {
  TIFF* tiff = nullptr;
  TIFFRGBAImage image{};
  bool image_begun = false;
  tiff_messages messages{nullptr};
  char own_reason[reason_bytes] = "";
  memory_source source{nullptr, 0};
  ~tiff_reader() {
    if (image_begun) libtiff->TIFFRGBAImageEnd(&image);
    if (tiff) libtiff->TIFFClose(tiff);
  }
};

// Opens reader on the file, or on its bytes when given, its messages into
// reason; begins its image. Returns load_ok, or load_failed with the reason.
int open_reader(tiff_reader& reader, FILE* file, const file_bytes* bytes, char* reason) {
  reader.messages.reason = reason;
  TIFFOpenOptions* options = libtiff->TIFFOpenOptionsAlloc();
  if (!options) {
    snprintf(reason, reason_bytes, "out of memory");
    return load_failed;
  }
  libtiff->TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &reader.messages);
  libtiff->TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, nullptr);
  libtiff->TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(max_tiff_allocation));
  // "m": the file is read, never mapped (a file that shrinks while mapped
  // would end the loader).
  if (bytes) {
    reader.source = memory_source{bytes->data.get(), bytes->size};
    reader.tiff = libtiff->TIFFClientOpenExt("", "rm", &reader.source, memory_read, file_write, memory_seek,
                                             file_close, memory_size, no_map, no_unmap, options);
  } else {
    reader.tiff = libtiff->TIFFClientOpenExt("", "rm", file, file_read, file_write, file_seek, file_close,
                                             file_size, no_map, no_unmap, options);
  }
  libtiff->TIFFOpenOptionsFree(options);
  if (!reader.tiff) {
    if (!reader.messages.errors) snprintf(reason, reason_bytes, "broken TIFF");
    return load_failed;
  }
  char message[1024] = "";
  // Stop on a strip or tile that cannot be read: else libtiff goes on with
  // the rows of the one before in its place.
  if (!libtiff->TIFFRGBAImageOK(reader.tiff, message) ||
      !libtiff->TIFFRGBAImageBegin(&reader.image, reader.tiff, 1, message)) {
    snprintf(reason, reason_bytes, "TIFF of a kind not read: %.160s", message);
    return load_failed;
  }
  reader.image_begun = true;
  reader.image.req_orientation = reader.image.orientation;  // rows as stored: libtiff flips nothing
  return load_ok;
}

// libtiff's packed pixels as red, green, blue.
void to_rgb(const uint32_t* abgr, uint8_t* rgb, int width) {
  for (int i = 0; i < width; ++i, rgb += 3) {
    rgb[0] = static_cast<uint8_t>(TIFFGetR(abgr[i]));
    rgb[1] = static_cast<uint8_t>(TIFFGetG(abgr[i]));
    rgb[2] = static_cast<uint8_t>(TIFFGetB(abgr[i]));
  }
}

// The rows of one strip or row of tiles, and the rows read at once: whole
// strips or tiles, at least 64 rows, in at most a band's bytes; fewer rows
// than a strip or tile when one is larger than that.
void block_rows(TIFF* tiff, int width, int height, int& block, int& band) {
  uint32_t rows = 0;
  if (libtiff->TIFFIsTiled(tiff)) libtiff->TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
  else libtiff->TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
  block = rows == 0 || rows > static_cast<uint32_t>(height) ? height : static_cast<int>(rows);
  const int most = static_cast<int>(std::max<size_t>(1, max_band_bytes / (static_cast<size_t>(width) * 4)));
  if (block > most) {
    band = most;
    return;
  }
  band = std::min(height, (63 + block) / block * block);
  if (band > most) band = most / block * block;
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

// Whether the picture's strips can be read a row at a time here, to the
// rows TIFFRGBAImage makes: 8-bit samples, contiguous, in strips, RGB
// (JPEG-coded ones given as RGB by libtiff), grey or palette.
bool reads_by_row(const TIFFRGBAImage& image, TIFF* tiff) {
  uint16_t compression = COMPRESSION_NONE;
  libtiff->TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (libtiff->TIFFIsTiled(tiff) || !image.isContig || image.bitspersample != 8 || compression == COMPRESSION_OJPEG)
    return false;
  switch (image.photometric) {
    case PHOTOMETRIC_RGB: return image.samplesperpixel >= 3;
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: return image.samplesperpixel >= 1;
    case PHOTOMETRIC_PALETTE: return image.samplesperpixel == 1 && image.redcmap && image.greencmap && image.bluecmap;
    default: return false;
  }
}

// One stored row as TIFFRGBAImage gives it, in red, green, blue: RGB as
// stored (unassociated alpha laid over black), grey through its map,
// palette entries through the colour map libtiff made 8-bit.
void row_to_rgb(const TIFFRGBAImage& image, const uint8_t* in, uint8_t* rgb, int width) {
  const int step = image.samplesperpixel;
  for (int x = 0; x < width; ++x, in += step, rgb += 3) {
    switch (image.photometric) {
      case PHOTOMETRIC_RGB:
        if (image.alpha == EXTRASAMPLE_UNASSALPHA && step >= 4) {
          over_black(in, rgb, 1);
        } else {
          rgb[0] = in[0];
          rgb[1] = in[1];
          rgb[2] = in[2];
        }
        break;
      case PHOTOMETRIC_MINISWHITE: rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(255 - in[0]); break;
      case PHOTOMETRIC_PALETTE:
        rgb[0] = static_cast<uint8_t>(image.redcmap[in[0]]);
        rgb[1] = static_cast<uint8_t>(image.greencmap[in[0]]);
        rgb[2] = static_cast<uint8_t>(image.bluecmap[in[0]]);
        break;
      default: rgb[0] = rgb[1] = rgb[2] = in[0]; break;
    }
  }
}

// The most readers decoding bands side by side: a fourth saves a few ms of
// 60 on a 12 MP picture for 4 MB more (each holds two bands and its own
// strips).
constexpr int max_tiff_readers = 3;

// Reads the picture's bands with count readers (the first already open and
// begun), each opening its own on the file's bytes, while this thread fits
// the rows: in each round reader i decodes band i of the round and makes its
// rows red, green and blue, while the rows of the round before are fitted in
// order, up to the first band that came short (a file cut short shows what
// reading it in order would). Returns the rows fitted.
int read_side_by_side(tiff_reader* readers, int count, const file_bytes& bytes, int width, int height, int band,
                      int block, upright_fitter& upright) {
  struct reader_rows {
    std::unique_ptr<uint32_t[]> pixels;
    std::unique_ptr<uint8_t[]> rgb;
    int rows = 0;
  };
  // Two sets of buffers: one being decoded into, the other being fitted.
  std::unique_ptr<reader_rows[]> buffers(new (std::nothrow) reader_rows[2 * count]);
  if (!buffers) return 0;
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  for (int i = 0; i < 2 * count; ++i) {
    buffers[i].rgb.reset(new (std::nothrow) uint8_t[row_bytes * band]);
    if (i < count) buffers[i].pixels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(width) * band]);
    if (!buffers[i].rgb || (i < count && !buffers[i].pixels)) return 0;
  }
  bool opened[max_tiff_readers] = {true};
  const int per_round = band * count;
  const int rounds = (height + per_round - 1) / per_round;
  int rows = 0;
  bool ended = false;
  for (int round = 0; round <= rounds && !ended; ++round) {
    run_on_workers(count + 1, [&](int part) {
      if (part == 0) {
        // The round before, fitted in order.
        if (round == 0) return;
        const int first = (round - 1) * per_round;
        for (int i = 0; i < count && !ended; ++i) {
          const int y = first + i * band;
          if (y >= height) break;
          const reader_rows& b = buffers[((round - 1) & 1) * count + i];
          for (int r = 0; r < b.rows; ++r) upright.row(b.rgb.get() + row_bytes * r);
          rows = y + b.rows;
          ended = b.rows < std::min(band, height - y);
        }
        return;
      }
      const int i = part - 1;
      const int y = round * per_round + i * band;
      reader_rows& b = buffers[(round & 1) * count + i];
      b.rows = 0;
      if (round >= rounds || y >= height) return;
      if (!opened[i]) {
        if (open_reader(readers[i], nullptr, &bytes, readers[i].own_reason) != load_ok) return;
        opened[i] = true;
      }
      const int n = std::min(band, height - y);
      uint32_t* pixels = buffers[i].pixels.get();
      b.rows = read_band(readers[i].image, pixels, width, y, n, std::min(block, n));
      for (int r = 0; r < b.rows; ++r)
        to_rgb(pixels + static_cast<size_t>(r) * width, b.rgb.get() + row_bytes * r, width);
    });
  }
  return rows;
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
  // On several processors the file is read whole (when it is not too
  // large) so that readers of their own decode its bands side by side.
  const int processors = start_workers();
  file_bytes bytes;
  char unused[reason_bytes];
  const bool in_memory = processors > 1 &&
                         read_whole_file(file, max_whole_file_bytes, 0, bytes, unused) == load_ok && bytes.size > 0;
  std::unique_ptr<tiff_reader[]> readers(new (std::nothrow) tiff_reader[max_tiff_readers]);
  if (!readers) {
    snprintf(reason, reason_bytes, "out of memory");
    return load_failed;
  }
  tiff_reader& job = readers[0];
  if (open_reader(job, file, in_memory ? &bytes : nullptr, reason) != load_ok) return load_failed;
  tiff_messages& messages = job.messages;
  const int width = static_cast<int>(job.image.width), height = static_cast<int>(job.image.height);
  if (job.image.width == 0 || job.image.height == 0 ||
      static_cast<long long>(job.image.width) * job.image.height > max_area) {
    snprintf(reason, reason_bytes, "picture of unusable size (%u x %u)", job.image.width, job.image.height);
    return load_failed;
  }
  const int orientation = job.image.orientation >= 1 && job.image.orientation <= 8 ? job.image.orientation : 1;
  const bool turns = orientation_turns(orientation);
  report.orientation = orientation;
  report.source_width = report.decoded_width = turns ? height : width;
  report.source_height = report.decoded_height = turns ? width : height;

  int block = 0, band = 0;
  block_rows(job.tiff, width, height, block, band);
  const bool by_row = band < block && reads_by_row(job.image, job.tiff);
  // Readers side by side, each a band at a time, where there are bands for
  // them all and room for their buffers: as many as processors (this thread
  // fits, and on two processors decodes too).
  int readers_used = 0;
  if (in_memory && !by_row) {
    const size_t per_reader = static_cast<size_t>(width) * band * 10;
    const int bands = (height + band - 1) / band;
    readers_used = std::min({processors, max_tiff_readers, bands / 2});
    while (readers_used > 0 && bytes.size + per_reader * readers_used > max_decoding_bytes) --readers_used;
  }
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  const size_t held = by_row ? static_cast<size_t>(std::max<tmsize_t>(libtiff->TIFFScanlineSize(job.tiff), 0))
                             : static_cast<size_t>(width) * band * 4;
  std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[(held + 3) / 4]);
  std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[row_bytes]);
  if (!pixels || !rgb || held == 0) {
    snprintf(reason, reason_bytes, "out of memory for a %d x %d picture", width, height);
    return load_failed;
  }
  report.buffer_bytes = held + row_bytes;
  upright_fitter upright;
  upright.begin(fitter, orientation, report.source_width, report.source_height, width, height, out);
  int rows = 0;
  if (by_row) {
    // A row at a time through the strips, in order: libtiff decodes each
    // row of a strip as it is asked for.
    auto* line = reinterpret_cast<uint8_t*>(pixels.get());
    while (rows < height && libtiff->TIFFReadScanline(job.tiff, line, static_cast<uint32_t>(rows), 0) == 1) {
      row_to_rgb(job.image, line, rgb.get(), width);
      upright.row(rgb.get());
      ++rows;
    }
  } else if (readers_used > 0) {
    rows = read_side_by_side(readers.get(), readers_used, bytes, width, height, band, block, upright);
  } else {
    for (int y = 0; y < height; y += band) {
      const int n = std::min(band, height - y);
      const int read = read_band(job.image, pixels.get(), width, y, n, std::min(block, n));
      for (int r = 0; r < read; ++r) {
        to_rgb(pixels.get() + static_cast<size_t>(r) * width, rgb.get(), width);
        upright.row(rgb.get());
      }
      rows = y + read;
      if (read < n) break;
    }
  }
  if (rows == 0) {
    if (messages.too_large) return refuse_too_large(reason, width, height);
    if (!messages.errors) snprintf(reason, reason_bytes, "broken TIFF: no rows decoded");
    else if (std::strcmp(reason, "broken TIFF: cut short") == 0)
      snprintf(reason, reason_bytes, "broken TIFF: cut short before its first rows");
    return load_failed;
  }
  upright.finish();
  return load_ok;
}

}  // namespace tov::loader
