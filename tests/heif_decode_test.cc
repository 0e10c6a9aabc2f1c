// HEIC and AVIF through libheif with the loader's own decoders on threads: each gives the very
// picture libheif's own decoder gives, in full and in subsampled chroma.
#include <gtest/gtest.h>

#include <string>

#include "loader/decoders/av1_decoder.h"
#include "loader/decoders/hevc_decoder.h"
#include "loader/picture/workers.h"
#include "tests/support/camera_picture_files.h"
#include "tests/support/loader_fixture.h"

namespace tov::testing {
namespace {

using namespace tov::loader;

class HeifDecodeTest : public LoaderTest {
 protected:
  // Loads path with the loader's parts allowed or not.
  int load_with(const std::string& path, bool threads) {
    hevc_threads_allowed = av1_threads_allowed = threads;
    const int result = show(path);
    hevc_threads_allowed = av1_threads_allowed = true;
    return result;
  }
};

// A photograph-like picture: slopes, a ring and fine stripes.
rgb photo(int x, int y) {
  const int d = ((x - 600) * (x - 600) + (y - 400) * (y - 400)) / 900;
  return rgb{static_cast<uint8_t>(x * 255 / 1199), static_cast<uint8_t>((d % 40) * 6),
             static_cast<uint8_t>((x / 3 + y / 3) % 2 ? 220 : 30)};
}

// The fitted picture of the first load, kept to compare.
fitted_picture first;

// The HEVC and AV1 decoders on threads hand libheif the pictures
// libheif's own hand it: the fitted picture is the same to the byte, for
// chroma at full, half and quarter resolution, upright and turned.
TEST_F(HeifDecodeTest, DecodersOnThreadsGiveLibheifsOwnPicture) {
  if (start_workers() < 2) GTEST_SKIP() << "one processor: the decoder on threads is not used";
  for (bool avif : {false, true})
    for (const char* chroma : {"444", "422", "420"})
      for (int orientation : {1, 6}) {
        SCOPED_TRACE(std::string(avif ? "AVIF " : "HEIC ") + chroma + ", orientation " + std::to_string(orientation));
        const std::string path = dir + (avif ? "/photo.avif" : "/photo.heic");
        write_heif(path, 1200, 800, photo, avif, orientation, "", chroma);
        ASSERT_EQ(load_with(path, false), load_ok) << reason;
        first = fitted;
        ASSERT_EQ(load_with(path, true), load_ok) << reason;
        EXPECT_TRUE(fitted.rgb == first.rgb);
        EXPECT_EQ(fitted.width, first.width);
      }
}

}  // namespace
}  // namespace tov::testing
