// The header reader on pictures as cameras, phones and programs write them
// (every format, with and without Exif dates and turns), on the same files
// cut short at every length, on hostile headers that declare what is not
// there, and on what is no picture file; the bytes it reads stay bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "machine/picture_header/picture_header.h"
#include "machine/picture_header/tiff_tags.h"
#include "machine/system/fault_injection.h"
#include "machine/system/file_calls.h"
#include "tests/support/camera_picture_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/picture_files.h"

namespace tov {
namespace {

using machine::picture_facts;
using machine::picture_format;
using testing::painter;
using testing::rgb;

// A picture of two halves, so every writer has something to encode.
const painter halves = [](int x, int y) {
  return x < 20 ? rgb{200, 40, 40} : y < 10 ? rgb{30, 60, 220} : rgb{240, 240, 20};
};

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string le64(uint64_t v) { return le32(static_cast<uint32_t>(v)) + le32(static_cast<uint32_t>(v >> 32)); }

// A PNG chunk with its CRC.
std::string png_chunk(const char* type, const std::string& data) {
  std::string typed = std::string(type, 4) + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
  return be32(static_cast<uint32_t>(data.size())) + typed + be32(static_cast<uint32_t>(crc));
}

// A RIFF chunk, padded to an even length.
std::string riff_chunk(const char* tag, const std::string& data) {
  std::string c = std::string(tag, 4) + le32(static_cast<uint32_t>(data.size())) + data;
  if (data.size() % 2) c += '\0';
  return c;
}

// A WebP file of the simple form turned into the extended one with an
// EXIF chunk after its picture.
std::string webp_with_exif(const std::string& simple, int w, int h, const std::string& exif) {
  const std::string vp8x = std::string(1, '\x08') + std::string(3, '\0') + le32(static_cast<uint32_t>(w - 1)).substr(0, 3) +
                           le32(static_cast<uint32_t>(h - 1)).substr(0, 3);
  const std::string body = "WEBP" + riff_chunk("VP8X", vp8x) + simple.substr(12) + riff_chunk("EXIF", exif);
  return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// A TIFF of a camera's raw-like kind: the first directory (size, turn, a
// pointer to the Exif directory) and the Exif directory with the date, in
// Intel order; BigTIFF when asked. No strips: the header is all there is.
std::string tiff_with_exif(uint32_t w, uint32_t h, int orientation, const std::string& date, bool big) {
  std::string date20 = date;
  date20.resize(19, ' ');
  date20 += '\0';
  if (!big) {
    const uint32_t first = 8, exif = first + 2 + 4 * 12 + 4, date_at = exif + 2 + 12 + 4;
    std::string t = "II" + le16(42) + le32(first) + le16(4);
    t += le16(0x100) + le16(4) + le32(1) + le32(w);
    t += le16(0x101) + le16(3) + le32(1) + le16(h) + le16(0);
    t += le16(0x112) + le16(3) + le32(1) + le16(static_cast<uint32_t>(orientation)) + le16(0);
    t += le16(0x8769) + le16(4) + le32(1) + le32(exif);
    t += le32(0) + le16(1) + le16(0x9003) + le16(2) + le32(20) + le32(date_at) + le32(0);
    return t + date20;
  }
  const uint64_t first = 16, exif = first + 8 + 4 * 20 + 8, date_at = exif + 8 + 20 + 8;
  std::string t = "II" + le16(43) + le16(8) + le16(0) + le64(first) + le64(4);
  t += le16(0x100) + le16(4) + le64(1) + le32(w) + le32(0);
  t += le16(0x101) + le16(4) + le64(1) + le32(h) + le32(0);
  t += le16(0x112) + le16(3) + le64(1) + le16(static_cast<uint32_t>(orientation)) + std::string(6, '\0');
  t += le16(0x8769) + le16(18) + le64(1) + le64(exif);
  t += le64(0) + le64(1) + le16(0x9003) + le16(2) + le64(20) + le64(date_at) + le64(0);
  return t + date20;
}

// What one picture file is expected to tell.
struct expected_facts {
  picture_format format;
  uint32_t width, height;
  const char* taken;
};

class PictureHeaderTest : public testing::MachineTest {
 protected:
  picture_facts facts_of(const std::string& name) {
    picture_facts f;
    read_ok = machine::read_picture_facts((dir + "/" + name).c_str(), &f);
    return f;
  }
  bool read_ok = false;
};

// One written picture of the table below.
struct written {
  const char* name;
  std::function<void(const std::string& path)> write;
  expected_facts facts;
};

// The pictures of every format as their writers make them: the size as
// the picture stands upright (a JPEG, WebP or TIFF turned by its Exif or
// TIFF orientation, a HEIF by its turn; a PNG is shown as stored), and the
// date taken where the file holds one.
std::vector<written> pictures() {
  const std::string taken = "2024:01:01 12:34:56";
  const char* shown = "2024-01-01 12:34:56";
  return {
      {"plain.jpg", [](const std::string& p) { testing::write_jpeg(p, 40, 30, halves); }, {picture_format::jpeg, 40, 30, ""}},
      {"camera.jpg",
       [=](const std::string& p) { testing::write_jpeg(p, 40, 30, halves, 90, false, testing::camera_exif(1, taken)); },
       {picture_format::jpeg, 40, 30, shown}},
      {"turned.jpg",
       [=](const std::string& p) { testing::write_jpeg(p, 40, 30, halves, 90, false, testing::camera_exif(6, taken, true)); },
       {picture_format::jpeg, 30, 40, shown}},
      {"progressive.jpg",
       [=](const std::string& p) {
         testing::write_jpeg(p, 40, 30, halves, 80, false, testing::camera_exif(8, taken), 0, true);
       },
       {picture_format::jpeg, 30, 40, shown}},
      {"grey.jpg", [](const std::string& p) { testing::write_jpeg(p, 33, 17, halves, 80, true); }, {picture_format::jpeg, 33, 17, ""}},
      {"plain.png", [](const std::string& p) { testing::write_png(p, 40, 30, halves); }, {picture_format::png, 40, 30, ""}},
      {"interlaced.png",
       [](const std::string& p) { testing::write_png(p, 41, 29, halves, testing::png_kind::interlaced); },
       {picture_format::png, 41, 29, ""}},
      {"exif.png",
       [=](const std::string& p) {
         testing::write_png(p, 40, 30, halves);
         std::string png = testing::read_file(p);
         const std::string exif = png_chunk("eXIf", testing::camera_exif(6, taken).substr(6));
         png.insert(8 + 25, exif);  // after the signature and IHDR
         testing::write_file(p, png);
       },
       {picture_format::png, 40, 30, shown}},
      {"frames.gif", [](const std::string& p) { testing::write_gif(p, 40, 30, {halves, halves}); }, {picture_format::gif, 40, 30, ""}},
      {"bottom_up.bmp", [](const std::string& p) { testing::write_bmp(p, 40, 30, halves, 24); }, {picture_format::bmp, 40, 30, ""}},
      {"top_down.bmp", [](const std::string& p) { testing::write_bmp(p, 40, 30, halves, 8, true); }, {picture_format::bmp, 40, 30, ""}},
      {"core.bmp",
       [](const std::string& p) {
         testing::write_file(p, "BM" + le32(26 + 3 * 6) + le32(0) + le32(26) + le32(12) + le16(3) + le16(2) + le16(1) +
                                    le16(24) + std::string(3 * 6, '\x7f'));
       },
       {picture_format::bmp, 3, 2, ""}},
      {"lossless.webp", [](const std::string& p) { testing::write_webp(p, 40, 30, halves, true); }, {picture_format::webp, 40, 30, ""}},
      {"lossy.webp", [](const std::string& p) { testing::write_webp(p, 40, 30, halves, false); }, {picture_format::webp, 40, 30, ""}},
      {"extended.webp", [](const std::string& p) { testing::write_webp(p, 40, 30, halves, false, 6); }, {picture_format::webp, 30, 40, ""}},
      {"camera.webp",
       [=](const std::string& p) {
         testing::write_webp(p, 40, 30, halves, true);
         testing::write_file(p, webp_with_exif(testing::read_file(p), 40, 30, testing::camera_exif(3, taken).substr(6)));
       },
       {picture_format::webp, 40, 30, shown}},
      {"phone.heic",
       [=](const std::string& p) { testing::write_heif(p, 64, 48, halves, false, 1, testing::camera_exif(1, taken)); },
       {picture_format::heif, 64, 48, shown}},
      {"turned.heic", [=](const std::string& p) { testing::write_heif(p, 64, 48, halves, false, 6); }, {picture_format::heif, 48, 64, ""}},
      {"phone.avif",
       [=](const std::string& p) { testing::write_heif(p, 64, 48, halves, true, 8, testing::camera_exif(1, taken, true)); },
       {picture_format::avif, 48, 64, shown}},
      {"ordered.heic",  // the turn after the size, as the format's rules order them
       [](const std::string& p) {
         const std::string ipco = be32(37) + "ipco" + be32(20) + "ispe" + be32(0) + be32(4032) + be32(3024) + be32(9) +
                                  "irot" + std::string(1, '\x01');
         const std::string ipma = be32(21) + "ipma" + be32(0) + be32(1) + std::string("\0\x01\x02\x01\x02", 5);
         const std::string meta = be32(92) + "meta" + be32(0) + be32(14) + "pitm" + be32(0) + std::string("\0\x01", 2) +
                                  be32(66) + "iprp" + ipco + ipma;
         testing::write_file(p, be32(20) + "ftypheic" + be32(0) + "mif1" + meta);
       },
       {picture_format::heif, 3024, 4032, ""}},
      {"strips.tif", [](const std::string& p) { testing::write_tiff(p, 40, 30, halves); }, {picture_format::tiff, 40, 30, ""}},
      {"tiled.tif",
       [](const std::string& p) { testing::write_tiff(p, 40, 30, halves, testing::tiff_kind::tiled_lzw, 5); },
       {picture_format::tiff, 30, 40, ""}},
      {"camera.tif", [=](const std::string& p) { testing::write_file(p, tiff_with_exif(4000, 3000, 1, taken, false)); },
       {picture_format::tiff, 4000, 3000, shown}},
      {"big.tif", [=](const std::string& p) { testing::write_file(p, tiff_with_exif(4000, 3000, 6, taken, true)); },
       {picture_format::tiff, 3000, 4000, shown}},
  };
}

TEST_F(PictureHeaderTest, EveryFormatTellsItsSizeAndItsDate) {
  for (const written& w : pictures()) {
    SCOPED_TRACE(w.name);
    w.write(dir + "/" + w.name);
    const picture_facts f = facts_of(w.name);
    EXPECT_TRUE(read_ok);
    EXPECT_EQ(f.format, w.facts.format);
    EXPECT_EQ(f.width, w.facts.width);
    EXPECT_EQ(f.height, w.facts.height);
    EXPECT_STREQ(f.taken, w.facts.taken);
    EXPECT_LE(f.bytes_read, 4096u);  // the header, never the picture's data
  }
}

// A file cut anywhere tells no more than the whole file, and never another
// size or date: what it holds whole is told, what it lacks is not.
TEST_F(PictureHeaderTest, CutFilesTellNoMoreThanTheWholeFile) {
  for (const written& w : pictures()) {
    SCOPED_TRACE(w.name);
    w.write(dir + "/whole");
    const std::string bytes = testing::read_file(dir + "/whole");
    picture_facts whole;
    ASSERT_TRUE(machine::picture_facts_of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &whole));
    const std::size_t step = bytes.size() > 8000 ? bytes.size() / 4000 : 1;
    for (std::size_t cut = 0; cut < bytes.size(); cut += step) {
      picture_facts f;
      machine::picture_facts_of(reinterpret_cast<const uint8_t*>(bytes.data()), cut, &f);
      const bool size_whole = f.width == whole.width && f.height == whole.height;
      const bool no_size = f.width == 0 && f.height == 0;
      if (!size_whole && !no_size) ADD_FAILURE() << "cut at " << cut << ": " << f.width << " x " << f.height;
      if (f.taken[0] != '\0' && std::strcmp(f.taken, whole.taken) != 0) ADD_FAILURE() << "cut at " << cut << ": " << f.taken;
      if (f.format != picture_format::none && f.format != whole.format) ADD_FAILURE() << "cut at " << cut;
    }
  }
}

// Headers that declare what is not there, or declare it huge: nothing is
// read past the data or the budget, no part is walked twice, and no size
// or date is made up.
TEST_F(PictureHeaderTest, HostileHeadersAreReadBoundedAndTellNothingMadeUp) {
  const std::string soi = "\xFF\xD8";
  const std::string png_signature = "\x89PNG\r\n\x1a\n";
  const std::string ihdr = png_chunk("IHDR", be32(40) + be32(30) + std::string("\x08\x02\0\0\0", 5));
  const std::string ftyp = be32(20) + "ftypheic" + be32(0) + "mif1";
  struct hostile {
    const char* what;
    std::string bytes;
    uint32_t width, height;  // what may be told
  } cases[] = {
      {"JPEG segment of length 0", soi + "\xFF\xE0" + std::string("\0\0", 2), 0, 0},
      {"JPEG segment of length 1", soi + "\xFF\xE1" + std::string("\0\x01", 2) + "Exif", 0, 0},
      {"JPEG of fill bytes only", soi + std::string(100000, '\xFF'), 0, 0},
      {"JPEG Exif block longer than the file", soi + "\xFF\xE1\xFF\xFF" + "Exif" + std::string(2, '\0') + "MM", 0, 0},
      {"JPEG frame header cut", soi + "\xFF\xC0" + std::string("\0\x11\x08\0", 4), 0, 0},
      {"JPEG after 300 empty segments", soi + [] {
         std::string s;
         for (int i = 0; i < 300; ++i) s += std::string("\xFF\xFE\0\x02", 4);
         return s;
       }() + "\xFF\xC0" + std::string("\0\x11\x08\0\x1e\0\x28\x03", 8), 0, 0},
      {"PNG chunk of 2 GB", png_signature + ihdr + be32(0x7FFFFFF0) + "eXIf", 40, 30},
      {"PNG chunk longer than 2 GB", png_signature + be32(0xFFFFFFFF) + "IHDR" + be32(40) + be32(30), 0, 0},
      {"PNG eXIf that is no Exif", png_signature + ihdr + png_chunk("eXIf", "MM\0*garbage"), 40, 30},
      {"PNG with no IHDR", png_signature + png_chunk("tEXt", "a"), 0, 0},
      {"GIF cut in its screen", "GIF89a\x28", 0, 0},
      {"BMP of height -2^31", "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(3) + le32(0x80000000u), 3, 0x80000000u},
      {"BMP of negative width", "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(0xFFFFFFF0u) + le32(3), 0, 0},
      {"BMP with an info header of 7 bytes", "BM" + le32(0) + le32(0) + le32(54) + le32(7) + le32(3) + le32(3), 0, 0},
      {"WebP chunk of 4 GB", "RIFF" + le32(100) + "WEBP" + "EXIF" + le32(0xFFFFFFFF) + "MM\0*", 0, 0},
      {"WebP VP8 without its start code", "RIFF" + le32(100) + "WEBP" + riff_chunk("VP8 ", std::string(10, '\x01')), 0, 0},
      {"WebP VP8X cut", "RIFF" + le32(100) + "WEBP" + "VP8X" + le32(10) + "\x08\0\0", 0, 0},
      {"HEIF box of 2^63 bytes", ftyp + be32(1) + "free" + std::string("\x80\0\0\0\0\0\0\0", 8) + be32(8) + "meta", 0, 0},
      {"HEIF box of 3 bytes", ftyp + be32(3) + "free", 0, 0},
      {"HEIF meta box of size 0 (to the end)", ftyp + be32(0) + "meta" + be32(0) + be32(14) + "pitm" + be32(0) + "\0", 0, 0},
      {"HEIF meta of boxes that overrun it",
       ftyp + be32(40) + "meta" + be32(0) + be32(0x7FFFFFFF) + "iinf" + be32(0) + be32(0xFFFFFFFF), 0, 0},
      {"HEIF iloc of 65535 extents",
       ftyp + be32(8 + 4 + 14 + 30) + "meta" + be32(0) + be32(14) + "pitm" + be32(0) + std::string("\0\x01", 2) +
           be32(30) + "iloc" + be32(0x01000000) + std::string("\x44\0\0\x01\0\x01", 6) + std::string("\0\0\xFF\xFF", 4) +
           std::string(12, '\x11'),
       0, 0},
      {"HEIF ipma of 2^32 - 1 entries",
       ftyp + be32(8 + 4 + 14 + 29) + "meta" + be32(0) + be32(14) + "pitm" + be32(0) + std::string("\0\x01", 2) +
           be32(29) + "iprp" + be32(21) + "ipma" + be32(0) + be32(0xFFFFFFFF) + std::string("\0\x01\xFF\x81\x82", 5),
       0, 0},
      {"TIFF directory past the end", "II" + le16(42) + le32(0x7FFFFFF0), 0, 0},
      {"TIFF of 65535 entries", "II" + le16(42) + le32(8) + le16(0xFFFF) + le16(0x100) + le16(4) + le32(1) + le32(7), 0, 0},
      {"TIFF Exif directory that is the first one",
       "II" + le16(42) + le32(8) + le16(1) + le16(0x8769) + le16(4) + le32(1) + le32(8) + le32(0), 0, 0},
      {"TIFF date past the end",
       "II" + le16(42) + le32(8) + le16(1) + le16(0x8769) + le16(4) + le32(1) + le32(26) + le32(0) + le16(1) +
           le16(0x9003) + le16(2) + le32(20) + le32(0x7FFFFFFF) + le32(0),
       0, 0},
      {"BigTIFF of 2^63 entries", "II" + le16(43) + le16(8) + le16(0) + le64(16) + le64(0x8000000000000000ull), 0, 0},
  };
  for (const hostile& c : cases) {
    SCOPED_TRACE(c.what);
    picture_facts f;
    machine::picture_facts_of(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &f);
    EXPECT_LE(f.bytes_read, 4096u);  // nothing of what is declared huge is read
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_STREQ(f.taken, "");
  }
}

// Dates as Exif writes them, and what tells no date: blanks (a camera
// without a clock), zeros, a month 13, a text too short, a number.
TEST_F(PictureHeaderTest, OnlyARealDateIsADateTaken) {
  struct date_case {
    std::string exif;
    const char* shown;
  } cases[] = {
      {"2024:01:01 12:34:56", "2024-01-01 12:34:56"},
      {"1999:12:31 23:59:60", "1999-12-31 23:59:60"},
      {"    :  :     :  :  ", ""},
      {"0000:00:00 00:00:00", ""},
      {"2024:13:01 00:00:00", ""},
      {"2024-01-01 12:34:56", ""},
      {"2024:01:01", ""},
  };
  for (const date_case& c : cases) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(c.exif + (big ? " MM" : " II"));
      std::string block = testing::camera_exif(6, c.exif, big);
      if (c.exif.size() < 19) {
        // The date's count says what the text holds.
        const std::size_t count_at = block.find(big ? std::string("\x90\x03\0\x02", 4) : std::string("\x03\x90\x02\0", 4)) + 4;
        block[count_at + (big ? 3 : 0)] = static_cast<char>(c.exif.size() + 1);
      }
      machine::tiff_facts f;
      ASSERT_TRUE(machine::exif_facts(reinterpret_cast<const uint8_t*>(block.data()), block.size(), &f));
      EXPECT_STREQ(f.taken, c.shown);
      EXPECT_EQ(f.orientation, 6);
    }
  }
}

// However large a file and whatever its header declares, the reader reads
// at most header_read_limit bytes of it: a JPEG of a thousand large
// segments is walked without reading them, and a PNG of a huge eXIf chunk
// is read only up to the block's limit.
TEST_F(PictureHeaderTest, ALargeFileIsNeverReadWhole) {
  std::string jpeg = "\xFF\xD8";
  for (int i = 0; i < 1000; ++i) jpeg += std::string("\xFF\xE2\xFF\xFF", 4) + std::string(65533, 'x');
  testing::write_file(dir + "/segments.jpg", jpeg);
  picture_facts f = facts_of("segments.jpg");
  EXPECT_TRUE(read_ok);
  EXPECT_LT(f.bytes_read, 4096u);

  std::string png = "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", be32(40) + be32(30) + std::string("\x08\x02\0\0\0", 5));
  png += png_chunk("eXIf", "MM" + std::string(8 * 1024 * 1024, '\0'));
  testing::write_file(dir + "/exif.png", png);
  f = facts_of("exif.png");
  EXPECT_EQ(f.width, 40u);
  EXPECT_LE(f.bytes_read, machine::header_read_limit);
  EXPECT_GT(f.bytes_read, 100000u);  // the block was read, up to its limit
}

// What is no picture file tells nothing and holds nothing up: a FIFO
// without a writer (never waited for), a directory, a missing file, text.
// The look goes through the file layer's own kind, so the faults armed for
// the operations around it are not spent by it.
TEST_F(PictureHeaderTest, WhatIsNoPictureFileTellsNothing) {
  ASSERT_EQ(mkfifo((dir + "/fifo.jpg").c_str(), 0600), 0);
  make_dir("folder.jpg");
  write_file("notes.jpg", "just some text");
  for (const char* name : {"fifo.jpg", "folder.jpg", "missing.jpg", "notes.jpg"}) {
    SCOPED_TRACE(name);
    const picture_facts f = facts_of(name);
    EXPECT_FALSE(read_ok);
    EXPECT_EQ(f.width, 0u);
  }
  testing::write_jpeg(dir + "/a.jpg", 40, 30, halves);
  machine::inject_fault("open", 1, EIO);
  EXPECT_EQ(facts_of("a.jpg").width, 40u);
  EXPECT_EQ(machine::fs_open((dir + "/a.jpg").c_str(), machine::open_kind::read), -1);
  machine::clear_faults();
  machine::inject_fault("peek", 2, EIO);  // the first read
  EXPECT_EQ(facts_of("a.jpg").width, 0u);
  machine::clear_faults();
}

}  // namespace
}  // namespace tov
