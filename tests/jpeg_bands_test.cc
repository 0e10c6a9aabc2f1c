// Tests of the band decoder of large JPEGs: for each way a JPEG can be
// sampled, cut by restart markers, sized and scaled, the picture it fits
// onto the screen is libjpeg's own picture of the same file to within what
// the eye cannot tell; files it does not take (progressive, cut short) are
// left to libjpeg and shown as libjpeg shows them.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "loader/decoders/decode.h"
#include "loader/jpeg_bands/jpeg_bands.h"
#include "loader/picture/workers.h"
#include "tests/support/jpeg_test_files.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

fitted_picture banded, reference;

class JpegBandsTest : public MachineTest {
 protected:
  void TearDown() override {
    jpeg_bands_allowed = true;
    MachineTest::TearDown();
  }

  // Writes bytes as a file of the test's directory.
  void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }

  // Loads a file through libjpeg alone into reference.
  void load_with_libjpeg(const std::string& name, decode_report& report) {
    jpeg_bands_allowed = false;
    char reason[reason_bytes];
    ASSERT_EQ(load_picture(name.c_str(), reference, report, reason), load_ok) << reason;
    jpeg_bands_allowed = true;
  }
};

// Every kind the bands take shows as libjpeg's scaled decoding shows it:
// the same size and place on the screen, and where libjpeg keeps the
// chroma at the size the bands do (not sampled, or halved both ways, and
// grey), each channel of each pixel within a few steps and on the whole
// within half a step. Chroma halved one way only libjpeg decodes at half
// size and smooths; the bands keep it at full size, so their picture is
// held to be at least as near as libjpeg's to the average of the picture
// decoded whole.
TEST_F(JpegBandsTest, BandsShowWhatLibjpegShows) {
  if (start_workers() < 2) GTEST_SKIP() << "the bands run at once, a processor each: one is not enough";
  const jpeg_kind kinds[] = {
      {2600, 1950, 1, 1, false, 0, false, 90, false, false, false},   // 2/8, no chroma sampling
      {2600, 1950, 2, 2, false, 0, false, 85, false, false, false},   // 2/8, chroma at half size each way
      {2601, 1951, 2, 1, false, 0, false, 92, false, false, false},   // half across, sides not whole MCUs
      {2603, 1949, 1, 2, false, 0, false, 88, false, false, false},   // half down
      {2600, 1950, 1, 1, true, 0, false, 90, false, false, false},    // grey
      {2600, 1950, 2, 2, false, 7, false, 90, false, false, false},   // restart markers every 7 MCUs
      {2600, 1950, 1, 1, false, 0, true, 95, false, false, false},    // restart markers every MCU row
      {5120, 3200, 2, 2, false, 0, false, 80, false, false, false},   // 1/8
      {2600, 1950, 1, 1, false, 0, false, 90, false, true, false},    // red, green, blue as stored
      {5200, 3900, 1, 1, true, 9, false, 85, false, false, false},    // grey at 1/8, restart markers
      {2600, 1950, 2, 2, false, 0, false, 90, false, false, true},    // one set of tables for all
      {2600, 1950, 1, 1, false, 0, false, 90, false, false, true},
  };
  for (const jpeg_kind& k : kinds) {
    SCOPED_TRACE(describe(k));
    std::vector<uint8_t> bytes = jpeg_bytes(k);
    write_file("photo.jpg", bytes);
    decode_report expected;
    load_with_libjpeg("photo.jpg", expected);

    std::vector<uint8_t> data(bytes);
    data.resize(bytes.size() + band_padding);
    picture_fitter fitter;
    decode_report report;
    ASSERT_EQ(decode_jpeg_in_bands(data.data(), bytes.size(), fitter, banded, report), bands_ok);
    expect_like_libjpeg(k, bytes, report, expected, banded, reference);
  }
}

// The loader takes the band decoder's picture for a large JPEG when there
// are processors enough for the bands to win; a JPEG the bands do not
// take (progressive, or cut short) comes through libjpeg, exactly as
// libjpeg shows it.
TEST_F(JpegBandsTest, LoaderUsesBandsOrLibjpeg) {
  struct file_case {
    const char* what;
    jpeg_kind kind;
    double cut;   // the part of the file kept
    bool bands;   // whether the bands take it
  };
  const file_case cases[] = {
      {"whole", {2600, 1950, 2, 2, false, 0, false, 90, false, false, false}, 1.0, true},
      {"progressive", {2600, 1950, 2, 2, false, 0, false, 90, true, false, false}, 1.0, false},
      {"cut short", {2600, 1950, 2, 2, false, 0, false, 90, false, false, false}, 0.6, false},
      {"cut short, restart markers", {2600, 1950, 1, 1, false, 5, false, 90, false, false, false}, 0.5, false},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = jpeg_bytes(c.kind);
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * c.cut));
    write_file("photo.jpg", bytes);
    decode_report expected;
    load_with_libjpeg("photo.jpg", expected);

    std::vector<uint8_t> data(bytes);
    data.resize(bytes.size() + band_padding);
    picture_fitter fitter;
    decode_report report;
    EXPECT_EQ(decode_jpeg_in_bands(data.data(), bytes.size(), fitter, banded, report) == bands_ok,
              c.bands && start_workers() >= 2);

    char reason[reason_bytes];
    ASSERT_EQ(load_picture("photo.jpg", banded, report, reason), load_ok) << reason;
    EXPECT_EQ(banded.width, reference.width);
    EXPECT_EQ(banded.height, reference.height);
    size_t differing = 0;
    for (size_t i = 0; i < banded.rgb.size(); ++i) differing += banded.rgb[i] != reference.rgb[i];
    // On fewer processors than make the bands win, the loader keeps to
    // libjpeg.
    if (c.bands && start_workers() >= bands_that_win)
      EXPECT_GT(differing, 0u);  // the bands' own picture, not libjpeg's
    else
      EXPECT_EQ(differing, 0u);
  }
}

// A large JPEG with bytes of its coded data changed, in many places and
// ways, is either decoded in bands or left to libjpeg; the loader shows
// it or says in one line why not, and nothing is read or written outside
// the file's bytes (the sanitizer build watches that).
TEST_F(JpegBandsTest, DamagedFilesAreDecodedOrLeftToLibjpeg) {
  const std::vector<uint8_t> whole = jpeg_bytes({2600, 1950, 2, 2, false, 0, false, 90, false, false, false});
  const std::vector<uint8_t> marked = jpeg_bytes({2600, 1950, 1, 1, false, 4, false, 90, false, false, false});
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int banded_count = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<uint8_t> bytes = round % 2 ? marked : whole;
    // Past the headers (the first 1000 bytes), a few bytes set at random:
    // 0xFF now and then, which makes markers of what follows.
    const int changes = 1 + static_cast<int>(next() % 6);
    for (int i = 0; i < changes; ++i) {
      size_t at = 1000 + next() % (bytes.size() - 1000);
      bytes[at] = next() % 4 == 0 ? 0xFF : static_cast<uint8_t>(next());
    }
    if (round % 6 == 5) bytes.resize(bytes.size() - next() % (bytes.size() / 2));
    std::vector<uint8_t> data(bytes);
    data.resize(bytes.size() + band_padding);
    picture_fitter fitter;
    decode_report report;
    int result = decode_jpeg_in_bands(data.data(), bytes.size(), fitter, banded, report);
    EXPECT_TRUE(result == bands_ok || result == bands_unsuitable);
    banded_count += result == bands_ok;

    write_file("damaged.jpg", bytes);
    char reason[reason_bytes] = "";
    int loaded = load_picture("damaged.jpg", banded, report, reason);
    if (loaded != load_ok) {
      EXPECT_EQ(loaded, load_failed);
      EXPECT_NE(std::string(reason), "");
    }
  }
  // Most damage leaves codes the bands can still read (with processors
  // for two bands at least).
  if (start_workers() >= 2) {
    EXPECT_GT(banded_count, 0);
  }
}

}  // namespace
}  // namespace tov::testing
