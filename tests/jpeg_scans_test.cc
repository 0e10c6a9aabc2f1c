// Tests of the scan decoder of large progressive JPEGs: for each way a
// progressive JPEG can be sampled, cut by restart markers, scripted into
// scans and scaled, the picture it fits onto the screen is libjpeg's own
// picture of the same file to within what the eye cannot tell; files it
// does not take (small, baseline) or cannot read whole are left to libjpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "loader/decoders/decode.h"
#include "loader/jpeg_bands/jpeg_scans.h"
#include "tests/support/jpeg_test_files.h"
#include "tests/support/machine_fixture.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

fitted_picture scanned, reference;

class JpegScansTest : public MachineTest {
 protected:
  void TearDown() override {
    jpeg_scans_allowed = true;
    MachineTest::TearDown();
  }

  void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    write_file(name, std::string(bytes.begin(), bytes.end()));
  }

  // Loads a file through libjpeg alone into reference.
  void load_with_libjpeg(const std::string& name, decode_report& report) {
    jpeg_scans_allowed = false;
    char reason[reason_bytes];
    ASSERT_EQ(load_picture(name.c_str(), reference, report, reason), load_ok) << reason;
    jpeg_scans_allowed = true;
  }
};

// Every kind the scan decoder takes shows as libjpeg's scaled decoding
// shows it: the same size and place on the screen, and where libjpeg keeps
// the chroma at the size the scans do (not sampled, halved both ways, and
// grey), each channel of each pixel within a few steps and on the whole
// within half a step; chroma halved one way only is held to be at least as
// near as libjpeg's to the picture decoded whole.
TEST_F(JpegScansTest, ScansShowWhatLibjpegShows) {
  const jpeg_kind kinds[] = {
      {2600, 1950, 1, 1, false, 0, false, 90, true, false, false, 0},  // 2/8, libjpeg's scans
      {2600, 1950, 2, 2, false, 0, false, 85, true, false, false, 0},  // chroma halved each way
      {2601, 1951, 2, 1, false, 0, false, 92, true, false, false, 0},  // halved across, sides not whole MCUs
      {2603, 1949, 1, 2, false, 0, false, 88, true, false, false, 0},  // halved down
      {2600, 1950, 1, 1, true, 0, false, 90, true, false, false, 0},   // grey
      {2600, 1950, 2, 2, false, 7, false, 90, true, false, false, 0},  // restart markers every 7 MCUs
      {2600, 1950, 1, 1, false, 0, false, 90, true, false, false, 1},  // spectral bands only
      {2600, 1950, 2, 2, false, 0, false, 90, true, false, false, 2},  // every coefficient refined twice
      {2600, 1950, 1, 1, true, 5, false, 90, true, false, false, 2},   // grey, refined, restart markers
      {2600, 1950, 1, 1, false, 0, false, 90, true, true, false, 0},   // red, green, blue as stored
      {2600, 1950, 2, 2, false, 0, false, 90, true, false, true, 0},   // one set of tables for all
      {5120, 3200, 2, 2, false, 0, false, 80, true, false, false, 0},  // 1/8: the DC values alone
      {4800, 3600, 1, 1, false, 9, false, 85, true, false, false, 2},  // 1/8, refined DC, restart markers
  };
  for (const jpeg_kind& k : kinds) {
    SCOPED_TRACE(describe(k));
    std::vector<uint8_t> bytes = jpeg_bytes(k);
    write_bytes("photo.jpg", bytes);
    decode_report expected;
    load_with_libjpeg("photo.jpg", expected);

    picture_fitter fitter;
    decode_report report;
    ASSERT_EQ(decode_jpeg_scans(bytes.data(), bytes.size(), fitter, scanned, report), scans_ok);
    expect_like_libjpeg(k, bytes, report, expected, scanned, reference);
  }
}

// The loader decodes a large progressive JPEG scan by scan, holding far
// less than libjpeg's coefficients of the whole picture (2 bytes each,
// 4000 x 3000 x 3 of them here); a small one, a baseline one and one the
// scans cannot read whole come through libjpeg, exactly as libjpeg shows
// them.
TEST_F(JpegScansTest, LoaderUsesScansOrLibjpeg) {
  struct file_case {
    const char* what;
    jpeg_kind kind;
    double cut;   // the part of the file kept
    bool scans;   // whether the scans take it
  };
  const file_case cases[] = {
      {"large progressive", {4000, 3000, 1, 1, false, 0, false, 90, true, false, false, 0}, 1.0, true},
      {"small progressive", {640, 400, 1, 1, false, 0, false, 90, true, false, false, 0}, 1.0, false},
      {"large baseline", {2600, 1950, 1, 1, false, 0, false, 90, false, false, false, 0}, 1.0, false},
      {"cut in a scan", {2600, 1950, 2, 2, false, 0, false, 90, true, false, false, 0}, 0.7, false},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = jpeg_bytes(c.kind);
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * c.cut));
    write_bytes("photo.jpg", bytes);
    decode_report expected;
    load_with_libjpeg("photo.jpg", expected);

    picture_fitter fitter;
    decode_report report;
    EXPECT_EQ(decode_jpeg_scans(bytes.data(), bytes.size(), fitter, scanned, report) == scans_ok, c.scans);
    char reason[reason_bytes];
    ASSERT_EQ(load_picture("photo.jpg", scanned, report, reason), load_ok) << reason;
    size_t differing = 0;
    for (size_t i = 0; i < scanned.rgb.size(); ++i) differing += scanned.rgb[i] != reference.rgb[i];
    if (c.scans) {
      EXPECT_GT(differing, 0u);  // the scans' own picture, not libjpeg's
      EXPECT_LT(report.buffer_bytes, 4000u * 3000 * 3 * 2 / 2);
    } else if (c.kind.progressive) {
      EXPECT_EQ(differing, 0u);  // (a baseline file may be the band decoder's)
    }
  }
}

// The loader reads a file whole for the scans only when its first bytes
// show a progressive frame: not for a baseline one, one cut before its
// frame, or bytes of no JPEG.
TEST_F(JpegScansTest, ProgressiveFramesAreToldFromTheirFirstBytes) {
  const std::vector<uint8_t> progressive = jpeg_bytes({640, 400, 1, 1, false, 0, false, 90, true, false, false, 0});
  const std::vector<uint8_t> baseline = jpeg_bytes({640, 400, 1, 1, false, 0, false, 90, false, false, false, 0});
  const std::vector<uint8_t> grey = jpeg_bytes({640, 400, 1, 1, true, 0, false, 90, true, false, false, 2});
  EXPECT_TRUE(progressive_frame(progressive.data(), progressive.size()));
  EXPECT_TRUE(progressive_frame(grey.data(), 2000));
  EXPECT_FALSE(progressive_frame(baseline.data(), baseline.size()));
  EXPECT_FALSE(progressive_frame(progressive.data(), 20));
  const uint8_t junk[] = {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_FALSE(progressive_frame(junk, sizeof junk));
}

// A large progressive JPEG with bytes changed or cut off, in many places
// and ways, is either decoded scan by scan or left to libjpeg; the loader
// shows it or says in one line why not, and nothing is read or written
// outside the file's bytes (the sanitizer build watches that).
TEST_F(JpegScansTest, DamagedFilesAreDecodedOrLeftToLibjpeg) {
  const std::vector<uint8_t> whole = jpeg_bytes({2600, 1950, 2, 2, false, 0, false, 90, true, false, false, 0});
  const std::vector<uint8_t> marked = jpeg_bytes({2600, 1950, 1, 1, false, 4, false, 90, true, false, false, 2});
  uint32_t seed = 4321;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<uint8_t> bytes = round % 2 ? marked : whole;
    const int changes = 1 + static_cast<int>(next() % 6);
    for (int i = 0; i < changes; ++i) {
      size_t at = 1000 + next() % (bytes.size() - 1000);
      bytes[at] = next() % 4 == 0 ? 0xFF : static_cast<uint8_t>(next());
    }
    if (round % 6 == 5) bytes.resize(bytes.size() - next() % (bytes.size() / 2));
    picture_fitter fitter;
    decode_report report;
    const int result = decode_jpeg_scans(bytes.data(), bytes.size(), fitter, scanned, report);
    EXPECT_TRUE(result == scans_ok || result == scans_unsuitable);
    write_bytes("damaged.jpg", bytes);
    char reason[reason_bytes] = "";
    const int loaded = load_picture("damaged.jpg", scanned, report, reason);
    if (loaded != load_ok) {
      EXPECT_EQ(loaded, load_failed);
      EXPECT_NE(std::string(reason), "");
    }
  }
}

}  // namespace
}  // namespace tov::testing
