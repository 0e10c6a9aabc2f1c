// Test helper: the CP932 bytes of a UTF-8 text, and back, through iconv.
#pragma once

#include <string>
#include <string_view>

namespace tov::testing {

std::string cp932(std::string_view utf8);
std::string utf8(std::string_view cp932_bytes);

}  // namespace tov::testing
