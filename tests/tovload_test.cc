// The tovload program: its usage and help, the picture it writes with -o, error lines and exit codes
// (hostile names, files that are no regular files), its memory, and TOV's shared display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "loader/jpeg_bands/jpeg_bands.h"
#include "loader/picture/workers.h"
#include "machine/display_sharing.h"
#include "machine/pc98/display_state.h"
#include "machine/pc98/graphics_hardware.h"
#include "tests/support/affinity.h"
#include "tests/support/loader_fixture.h"
#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"
#include "tests/support/shown_picture.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

using TovloadTest = LoaderTest;

// A large photograph is decoded at the smallest scale that covers its
// fitted size: 4000 x 3000 at 2/8 is 1000 x 750 for 533 x 400, one row of
// it held at a time. The built tovload stays far below the memory that the
// full-size picture would take (4000 x 3000 x 3 bytes = 36 MB).
TEST_F(TovloadTest, LargeJpegIsDecodedScaled) {
  std::string path = dir + "/large.jpg";
  write_jpeg(path, 4000, 3000, [](int x, int y) {
    return rgb{static_cast<uint8_t>(x * 255 / 3999), static_cast<uint8_t>(y * 255 / 2999),
               static_cast<uint8_t>((x / 40 + y / 40) % 2 ? 200 : 40)};
  }, 85);
  ASSERT_EQ(show(path), load_ok) << reason;
  EXPECT_EQ(report.source_width, 4000);
  EXPECT_EQ(report.source_height, 3000);
  EXPECT_EQ(report.decoded_width, 1000);
  EXPECT_EQ(report.decoded_height, 750);
  EXPECT_EQ(report.scale_num * 4, report.scale_denom);
  EXPECT_LE(report.buffer_bytes, 1000u * 3);
  EXPECT_EQ(fitted.width, 533);
  EXPECT_EQ(fitted.height, 400);
  // (640 - 533) / 2 = 53: the bands left and right are colour 0.
  EXPECT_EQ(machine::pixel_colour(52, 200), 0);
  EXPECT_EQ(seen(52, 200), 0);
  EXPECT_EQ(machine::pixel_colour(586, 200), 0);

  // Peak memory of the program alone, as /usr/bin/time reports it for its
  // own child (a child of this test would count this process's memory too).
  std::string memory = dir + "/peak.txt";
  program_result r = run_program({"/usr/bin/time", "-f", "%M", "-o", memory, TOV_BUILD_DIR "/tovload", path}, "x", dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  long peak_kb = std::atol(read_file(memory).c_str());
  EXPECT_GT(peak_kb, 0) << read_file(memory);
  EXPECT_LT(peak_kb * 1024L, 36L * 1000 * 1000);
}

// A file that cannot be read gives one line "tovload: NAME: reason" on
// standard error, nothing on standard output, and exit code 1.
TEST_F(TovloadTest, UnreadableFilesGiveOneErrorLine) {
  std::string png_head = "\x89PNG\r\n\x1a\n";
  struct unreadable {
    const char* name;
    std::string bytes;      // written unless the file is to be missing
    bool missing;
    const char* reason;     // the line's reason, or its start
  };
  const unreadable cases[] = {
      {"missing.png", "", true, "No such file or directory"},
      {"empty.jpg", "", false, "empty file"},
      {"notes.png", "just some text\n", false, "not a picture (PNG, JPEG, GIF, BMP, WebP, HEIC, AVIF or TIFF)"},
      {"broken.png", png_head + std::string(40, '\x55'), false, "broken PNG: "},
      {"broken.jpg", std::string("\xFF\xD8\xFF\xE0") + std::string(60, '\x11'), false, "broken JPEG: "},
      {"broken.gif", "GIF89a\x02", false, "broken GIF: "},
      {"broken.bmp", "BM\x10\x00", false, "broken BMP: "},
  };
  for (const unreadable& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.missing) write_bytes(c.name, c.bytes);
    program_result r = run_program({TOV_BUILD_DIR "/tovload", c.name}, "x", dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    std::string start = std::string("tovload: ") + c.name + ": " + c.reason;
    EXPECT_EQ(r.err.compare(0, start.size(), start), 0) << r.err;
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

// Without a file, or with an option it does not know, tovload prints its
// usage and exits with code 2.
TEST_F(TovloadTest, UsageWithoutAFile) {
  const std::vector<std::vector<std::string>> calls = {
      {TOV_BUILD_DIR "/tovload"}, {TOV_BUILD_DIR "/tovload", "-q", "a.png"}, {TOV_BUILD_DIR "/tovload", "-w"}};
  for (const auto& argv : calls) {
    SCOPED_TRACE(argv.size());
    program_result r = run_program(argv, "", dir);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("usage: tovload [-w] [--full] [-o OUT.png] FILE\n"), std::string::npos) << r.err;
  }
}

// --help lists -w, --full and -o and what they do, on standard output, exit 0.
TEST_F(TovloadTest, HelpExplainsItsOptions) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    program_result r = run_program({TOV_BUILD_DIR "/tovload", option}, "", dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("usage: tovload [-w] [--full] [-o OUT.png] FILE\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  -w "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  --full "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  -o OUT.png "), std::string::npos) << r.out;
  }
}

// -o writes the 640 x 400 picture as it would be shown (the border black,
// the picture in its 4-bit levels) and exits 0 at once: no key is read and
// nothing reaches the terminal. A file that cannot be read writes nothing.
TEST_F(TovloadTest, OutputOptionWritesTheShownPicture) {
  write_png("pic.png", 320, 200, [](int x, int) { return x < 160 ? rgb{v(9), v(2), v(4)} : rgb{v(1), v(14), v(6)}; });
  program_result r = run_program({TOV_BUILD_DIR "/tovload", "-o", "shown.png", "pic.png"}, "", dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  shown_picture shown = read_shown_png(dir + "/shown.png");
  ASSERT_FALSE(shown.words.empty());
  EXPECT_TRUE(shown.exact_levels);
  // 320 x 200 at 160, 100.
  EXPECT_EQ(shown.at(159, 200), 0);
  EXPECT_EQ(shown.at(160, 200), word_of(9, 2, 4));
  EXPECT_EQ(shown.at(319, 100), word_of(9, 2, 4));
  EXPECT_EQ(shown.at(320, 299), word_of(1, 14, 6));
  EXPECT_EQ(shown.at(479, 200), word_of(1, 14, 6));
  EXPECT_EQ(shown.at(480, 200), 0);
  EXPECT_EQ(shown.at(300, 99), 0);

  program_result missing = run_program({TOV_BUILD_DIR "/tovload", "-o", "none.png", "missing.png"}, "", dir);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(read_file(dir + "/none.png"), "");
  program_result unnamed = run_program({TOV_BUILD_DIR "/tovload", "pic.png", "-o"}, "", dir);
  EXPECT_EQ(unnamed.exit_code, 2);
}

// --full -o writes the screen in full colour instead: an 8-bit RGB PNG of
// 640 x 400 whose picture keeps its own colours (off the 4-bit levels) and
// whose border is black.
TEST_F(TovloadTest, FullOutputWritesTheFullColourScreen) {
  auto paint = [](int x, int y) { return rgb{static_cast<uint8_t>(3 + x / 2), static_cast<uint8_t>(200 - y / 3), 101}; };
  write_png("pic.png", 320, 200, paint);
  program_result r = run_program({TOV_BUILD_DIR "/tovload", "--full", "-o", "full.png", "pic.png"}, "", dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const png_pixels png = read_png_file(dir + "/full.png");
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 400);
  EXPECT_TRUE(png.rgb_stored);
  int wrong = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 160 && x < 480 && y >= 100 && y < 300;
      const rgb want = inside ? paint(x - 160, y - 100) : rgb{0, 0, 0};
      const uint8_t* p = png.at(x, y);
      wrong += p[0] != want.r || p[1] != want.g || p[2] != want.b;
    }
  EXPECT_EQ(wrong, 0);
}

// A name holding control bytes (here a terminal's title sequence) is
// printed with them written as \xNN: no ESC or BEL reaches the terminal.
TEST_F(TovloadTest, ControlBytesOfANameAreWrittenOut) {
  const std::string name = "bad\x1b]0;owned\x07name\x1b[2J.png";
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "not a picture" : "missing");
    if (exists) write_bytes(name, "no picture here");
    program_result r = run_program({TOV_BUILD_DIR "/tovload", name}, "", dir);
    EXPECT_EQ(r.exit_code, 1);
    const std::string start = "tovload: bad\\x1b]0;owned\\x07name\\x1b[2J.png: ";
    EXPECT_EQ(r.err.compare(0, start.size(), start), 0) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x07'), std::string::npos);
  }
}

// What is no regular file is refused at once with one line: a FIFO that
// no one writes to (opening it must not wait for a writer), a directory, a
// device. The timeout ends a loader that would wait.
TEST_F(TovloadTest, WhatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((dir + "/pipe.png").c_str(), 0600), 0);
  make_dir(dir + "/folder.jpg");
  struct kind {
    const char* path;
    const char* reason;
  };
  const kind kinds[] = {{"pipe.png", "not a picture file (a FIFO)"},
                        {"folder.jpg", "not a picture file (a directory)"},
                        {"/dev/zero", "not a picture file (a device)"}};
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.path);
    program_result r = run_program({"/usr/bin/timeout", "20", TOV_BUILD_DIR "/tovload", k.path}, "", dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, std::string("tovload: ") + k.path + ": " + k.reason + "\n");
  }
}

// Started on its own, tovload is the viewer: it waits for a key and exits
// 0 when one comes; with no key to read it ends as a run without input
// does, with code 1.
TEST_F(TovloadTest, OnItsOwnItWaitsForAKey) {
  write_png("pic.png", 64, 64, [](int, int) { return rgb{v(5), v(6), v(7)}; });
  program_result with_key = run_program({TOV_BUILD_DIR "/tovload", "pic.png"}, "x", dir);
  EXPECT_EQ(with_key.exit_code, 0) << with_key.err;
  program_result without = run_program({TOV_BUILD_DIR "/tovload", "pic.png"}, "", dir);
  EXPECT_EQ(without.exit_code, 1);
  EXPECT_NE(without.err, "");
}

// The display shared with the children, and its variable, ended with the
// test, however it ends.
struct back_to_private {
  ~back_to_private() {
    unsetenv(machine::display_fd_variable);
    machine::use_private_display();
  }
};

// The levels every pixel of the screen shows.
std::vector<uint16_t> screen_levels() {
  std::vector<uint16_t> levels;
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) levels.push_back(machine::colour_levels(machine::pixel_colour(x, y)));
  return levels;
}

// How many pixels of two screens differ.
size_t differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count;
}

// On one or two processors the band decoder would be slower than libjpeg
// alone, so tovload shows a large photograph exactly as libjpeg decodes
// it, dithered exactly as on any number of processors; with three or more
// it shows the bands' picture. tovload runs with this process's affinity
// mask, into this process's display.
TEST_F(TovloadTest, LargeJpegOnOneOrTwoProcessorsIsLibjpegs) {
  std::string path = dir + "/photo.jpg";
  write_jpeg(path, 4000, 3000, [](int x, int y) {
    uint32_t n = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    n = (n ^ (n >> 13)) * 1274126177u;
    const int noise = static_cast<int>(n >> 27);
    return rgb{static_cast<uint8_t>(x * 200 / 3999 + noise), static_cast<uint8_t>(y * 200 / 2999 + noise),
               static_cast<uint8_t>((x / 300 + y / 300) % 2 ? 180 + noise : 40 + noise)};
  }, 90);
  jpeg_bands_allowed = false;
  ASSERT_EQ(show(path), load_ok) << reason;
  jpeg_bands_allowed = true;
  const std::vector<uint16_t> libjpegs = screen_levels();
  ASSERT_EQ(show(path), load_ok) << reason;
  const std::vector<uint16_t> here = screen_levels();
  const bool bands_here = start_workers() >= bands_that_win;
  EXPECT_EQ(differing(here, libjpegs) > 0, bands_here);

  back_to_private guard;
  ASSERT_EQ(machine::share_display(), 0);
  const std::vector<int> allowed = allowed_processors();
  struct mask_case {
    const char* what;
    std::vector<int> cpus;
  };
  std::vector<mask_case> cases = {{"one processor", {allowed.back()}}};
  if (allowed.size() >= 2) cases.push_back({"two processors", {allowed[0], allowed[1]}});
  for (const mask_case& c : cases) {
    SCOPED_TRACE(c.what);
    program_result r;
    {
      pinned narrowed(c.cpus);
      r = run_program({TOV_BUILD_DIR "/tovload", path}, "", dir);
    }
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(differing(screen_levels(), libjpegs), 0u);
  }
  program_result r = run_program({TOV_BUILD_DIR "/tovload", path}, "", dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(differing(screen_levels(), here), 0u);
}

// Started by TOV, tovload attaches to TOV's display: it exits 0 at once,
// without a key, and the picture with its palette and the graphics display
// switched on are in TOV's graphics memory afterwards. With -w it waits for
// a key first.
TEST_F(TovloadTest, StartedByTovItLeavesThePictureInTovsDisplay) {
  write_png("pic.png", 640, 400, [](int x, int) { return x < 320 ? rgb{v(9), v(2), v(4)} : rgb{v(1), v(14), v(6)}; });
  back_to_private guard;
  ASSERT_EQ(machine::share_display(), 0);
  const machine::display_state& d = machine::display();
  ASSERT_EQ(d.graphics_display_on, 0);
  program_result r = run_program({TOV_BUILD_DIR "/tovload", "pic.png"}, "", dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(d.graphics_display_on, 1);
  EXPECT_EQ(d.colour_mode, 1);
  EXPECT_EQ(seen(100, 100), word_of(9, 2, 4));
  EXPECT_EQ(seen(500, 300), word_of(1, 14, 6));

  program_result waits = run_program({TOV_BUILD_DIR "/tovload", "-w", "pic.png"}, "x", dir);
  EXPECT_EQ(waits.exit_code, 0) << waits.err;
  program_result no_key = run_program({TOV_BUILD_DIR "/tovload", "-w", "pic.png"}, "", dir);
  EXPECT_EQ(no_key.exit_code, 1);
}

}  // namespace
}  // namespace tov::testing
