// Conversion between UTF-8 and CP932 for tests.
#include "tests/support/cp932.h"

#include <iconv.h>

#include <cstdlib>

namespace tov::testing {

namespace {

// Each conversion runs the whole text through one iconv call, with cp932 and utf8 differing only
// in direction. The buffer reserves four bytes per input byte plus 16, so 3 bytes get 28, and is
// then cut to what was written. Unconvertible input aborts the process.
std::string convert(std::string_view in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) std::abort();
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

std::string cp932(std::string_view text) { return convert(text, "CP932", "UTF-8"); }
std::string utf8(std::string_view bytes) { return convert(bytes, "UTF-8", "CP932"); }

}  // namespace tov::testing
