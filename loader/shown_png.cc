// Writing the shown screen through libpng.
#include "loader/shown_png.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace tov::loader {

namespace {

// What the writing holds, kept outside the frame that calls setjmp: the
// screen's rows as 8-bit palette indices (with their palette) or as red,
// green, blue bytes.
struct png_writing {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* file = nullptr;
  char* reason = nullptr;
  const indexed_picture* indexed = nullptr;
  const fitted_picture* full = nullptr;
};

// A fatal error: keep libpng's message and jump back.
void on_error(png_structp png, png_const_charp message) {
  auto* job = static_cast<png_writing*>(png_get_error_ptr(png));
  snprintf(job->reason, reason_bytes, "cannot write the PNG: %.160s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The 8-bit value that shows a 4-bit level.
png_byte level8(unsigned level) { return static_cast<png_byte>((level & 0x0F) * 17); }

// The writing proper; on an error libpng jumps back here.
int run(png_writing& job) {
  if (setjmp(png_jmpbuf(job.png))) return load_failed;
  png_init_io(job.png, job.file);
  png_set_IHDR(job.png, job.info, screen_width, screen_height, 8,
               job.full ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job.indexed) {
    png_color palette[max_colours];
    for (int i = 0; i < max_colours; ++i) {
      const uint16_t word = job.indexed->palette[i];
      palette[i] = png_color{level8(word >> 4), level8(word >> 8), level8(word)};
    }
    png_set_PLTE(job.png, job.info, palette, max_colours);
  }
  png_write_info(job.png, job.info);
  for (int y = 0; y < screen_height; ++y)
    png_write_row(job.png, job.full ? job.full->rgb.data() + static_cast<size_t>(y) * screen_width * 3
                                    : job.indexed->colours.data() + static_cast<size_t>(y) * screen_width);
  png_write_end(job.png, job.info);
  return load_ok;
}

// Writes the job's screen to path.
int write_png(const char* path, png_writing& job, char (&reason)[reason_bytes]) {
  reason[0] = '\0';
  job.reason = reason;
  job.file = fopen(path, "wb");
  if (!job.file) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    return load_failed;
  }
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
  if (job.png) job.info = png_create_info_struct(job.png);
  int result = load_failed;
  if (!job.png || !job.info) snprintf(reason, reason_bytes, "out of memory");
  else result = run(job);
  png_destroy_write_struct(&job.png, &job.info);
  if (fclose(job.file) != 0 && result == load_ok) {
    snprintf(reason, reason_bytes, "%s", strerror(errno));
    result = load_failed;
  }
  if (result != load_ok) std::remove(path);  // no half-written picture left behind
  return result;
}

}  // namespace

int write_shown_png(const char* path, const indexed_picture& picture, char (&reason)[reason_bytes]) {
  png_writing job;
  job.indexed = &picture;
  return write_png(path, job, reason);
}

int write_full_colour_png(const char* path, const fitted_picture& picture, char (&reason)[reason_bytes]) {
  png_writing job;
  job.full = &picture;
  return write_png(path, job, reason);
}

}  // namespace tov::loader
