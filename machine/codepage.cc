// CP932 and UTF-8 conversions.
#include "machine/codepage.h"

namespace tov::machine {

std::string cp932_to_utf8(std::string_view cp932) { return std::string(cp932); }
bool utf8_to_cp932(std::string_view utf8, std::string* out) {
  *out = std::string(utf8);
  return true;
}

}  // namespace tov::machine
