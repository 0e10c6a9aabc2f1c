// For tovload_libjpeg, the loader built for benchmarks with its band
// decoder turned off: every JPEG goes through libjpeg alone, as the path
// the band decoder must beat.
#include "loader/jpeg_bands/jpeg_bands.h"

namespace {

// Set before main runs (the flag itself is constant-initialised).
const bool bands_off = (tov::loader::jpeg_bands_allowed = false, true);

}  // namespace
