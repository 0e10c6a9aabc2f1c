// Fuzz target: the settings reader and writer. The input is the raw content
// of "TOV_CNF.dat". load_settings must give each flag the value of its digit
// (0 for any other byte, all 0 for fewer than four bytes, the rest 0 after a
// NUL byte), reading the file as DOS text in its encoding (a UTF-8 file's
// CP932 form; fewer than four bytes before a character CP932 cannot hold is
// all 0 too); save_settings must then write the same four digits back whole,
// after a UTF-8 byte order mark where the file began with one, and leave no
// other file behind.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/settings_file.h"
#include "fuzz/fuzz_support.h"
#include "shared/shared_values.h"

namespace {

// The flags in the order of their bytes in the file.
std::array<int16_t, 4> flags() {
  return {tov::stop_check, tov::delete_after_copy, tov::graphic_mode, tov::select_mode};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tov::fuzzing::fuzz_data_dir();
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  tov::fuzzing::write_data_file("TOV_CNF.dat", raw);

  tov::stop_check = tov::delete_after_copy = tov::graphic_mode = tov::select_mode = 7;
  tov::load_settings(tov::base_dir);

  bool utf8, byte_order_mark, refused;
  const std::string text = tov::fuzzing::data_file_text(raw, &utf8, &byte_order_mark, &refused);
  std::array<int16_t, 4> expected = {0, 0, 0, 0};
  if (text.size() >= 4) {
    for (size_t k = 0; k < 4 && text[k] != '\0'; ++k)
      expected[k] = text[k] >= '0' && text[k] <= '9' ? static_cast<int16_t>(text[k] - '0') : 0;
  }
  TOV_FUZZ_CHECK(flags() == expected);

  tov::save_settings(tov::base_dir);
  // Written back in the encoding read: a byte order mark kept.
  std::string written = utf8 && byte_order_mark ? "\xEF\xBB\xBF" : "";
  for (int16_t flag : expected) written += static_cast<char>('0' + flag);
  TOV_FUZZ_CHECK(tov::fuzzing::read_data_file("TOV_CNF.dat") == written);
  TOV_FUZZ_CHECK(tov::fuzzing::other_entries("TOV_CNF.dat").empty());
  return 0;
}
