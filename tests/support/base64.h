// Test helper: base64 text decoded, as the kitty graphics protocol carries
// a picture's bytes.
#pragma once

#include <string>

namespace tov::testing {

// The bytes of base64 text; what is no base64 digit (padding, line ends) is
// skipped.
std::string base64_decode(const std::string& text);

}  // namespace tov::testing
