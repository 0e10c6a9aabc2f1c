// Fuzz target: the destination page reader. The input is the raw content of
// a page file, in CP932 or UTF-8. load_page must either take the page whole
// (at most 20 lines, each NUL-terminated, at most 80 bytes, no line end or
// other control byte kept; dest_count and dest_name set; the lines the
// file's text in CP932) or leave the current page, its count and name
// exactly as they were, as it must for a control byte or a character CP932
// cannot hold. The lines then go through make_path inside the temporary
// directory, which must stay within its buffer.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "datafiles/dest_pages.h"
#include "fuzz/fuzz_support.h"
#include "machine/dos/dos_streams.h"
#include "shared/shared_values.h"

namespace {

using tov::dest_line;

// A line whose directories may be made: relative, inside the directory.
bool safe_for_make_path(const char* line) {
  if (line[0] == '/' || line[0] == '\\') return false;
  if (std::strstr(line, "..") != nullptr) return false;
  return std::strchr(line, ':') == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = tov::fuzzing::fuzz_data_dir();
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  tov::fuzzing::write_data_file("CPDIR.P0", raw);

  // A page held before the load, to be kept when the load fails.
  dest_line page[tov::dest_page_lines];
  std::memset(page, 'X', sizeof page);
  std::strcpy(page[0], "OLD\\");
  tov::dest_count = 1;
  std::strcpy(tov::dest_name, "CPDIR.PZ");
  dest_line before[tov::dest_page_lines];
  std::memcpy(before, page, sizeof page);

  const int result = tov::load_page("CPDIR.P0", page);
  TOV_FUZZ_CHECK(result == 0 || result == 1);
  bool utf8, byte_order_mark, refused;
  const std::string text = tov::fuzzing::data_file_text(raw, &utf8, &byte_order_mark, &refused);
  bool control = false;
  for (char c : text) control |= c != '\n' && (static_cast<uint8_t>(c) < 0x20 || c == 0x7F);
  if (refused || control) TOV_FUZZ_CHECK(result == 1);
  if (result == 1) {
    TOV_FUZZ_CHECK(std::memcmp(before, page, sizeof page) == 0);
    TOV_FUZZ_CHECK(tov::dest_count == 1);
    TOV_FUZZ_CHECK(std::strcmp(tov::dest_name, "CPDIR.PZ") == 0);
    return 0;
  }
  TOV_FUZZ_CHECK(tov::dest_count >= 0 && tov::dest_count <= 20);
  TOV_FUZZ_CHECK(std::strcmp(tov::dest_name, "CPDIR.P0") == 0);
  // Lines are the file's lines in order: the text of the file, line ends
  // put back, starts with them.
  std::string joined;
  for (int k = 0; k < tov::dest_count; ++k) {
    const void* end = std::memchr(page[k], '\0', sizeof page[k]);
    TOV_FUZZ_CHECK(end != nullptr);
    TOV_FUZZ_CHECK(std::strchr(page[k], '\n') == nullptr);
    joined += page[k];
  }
  std::string without_line_ends;
  for (char c : text)
    if (c != '\n') without_line_ends += c;
  TOV_FUZZ_CHECK(without_line_ends == joined);

  // make_path on each line, relative to the data directory.
  for (int k = 0; k < tov::dest_count; ++k) {
    if (!safe_for_make_path(page[k])) continue;
    std::string line = dir + page[k];
    if (line.size() > 80) continue;
    tov::make_path(line.c_str());
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_directory(ec)) std::filesystem::remove_all(entry.path(), ec);
  return 0;
}
