// Test helper: bytes in a printable form for traces and failure messages.
#pragma once

#include <string>
#include <string_view>

namespace tov::testing {

// Printable ASCII as it is, every other byte as \xNN.
std::string escaped(std::string_view bytes);

}  // namespace tov::testing
