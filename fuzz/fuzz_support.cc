// The shared parts of the fuzz targets, linked into each of them.
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/system/codepage.h"
#include "machine/system/utf8.h"
#include "tests/support/test_machine.h"
#include "shared/shared_values.h"

namespace tov::fuzzing {

namespace {

// Empty until the first fuzz_data_dir call, then the path with its trailing slash; being non-empty
// also marks the start-up as done.
std::string data_dir;

// Removes the temporary directory at exit.
void remove_data_dir() {
  std::error_code ec;
  // The error_code form reports a failed removal through ec instead of throwing during exit.
  if (!data_dir.empty()) std::filesystem::remove_all(data_dir, ec);
}

}  // namespace

const std::string& fuzz_data_dir() {
  if (!data_dir.empty()) return data_dir;
  char tmpl[] = "/tmp/tov-fuzz-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  data_dir = std::string(tmpl) + "/";
  // Registered after data_dir was constructed, so at exit the handler runs before the string is
  // destroyed.
  std::atexit(remove_data_dir);
  machine::start_test_machine();
  std::snprintf(base_dir, sizeof base_dir, "%s", data_dir.c_str());
  return data_dir;
}

void write_data_file(const char* name, std::string_view bytes) {
  std::ofstream out(fuzz_data_dir() + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_data_file(const char* name) {
  std::ifstream in(fuzz_data_dir() + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string dos_text(std::string_view raw, std::vector<size_t>* raw_end) {
  std::string text;
  if (raw_end) raw_end->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\x1a') break;
    // Only a CR directly before LF is dropped; a lone CR stays. Raw "a\r\nb" gives "a\nb" with
    // raw_end 1, 3, 4.
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += c;
    if (raw_end) raw_end->push_back(i + 1);
  }
  return text;
}

std::string data_file_text(std::string_view raw, bool* utf8, bool* byte_order_mark, bool* refused) {
  *utf8 = *byte_order_mark = *refused = false;
  const std::string text = dos_text(raw);
  bool beyond_ascii = false;
  for (size_t at = 0; at < text.size();) {
    const int length = machine::utf8_valid_length(text, at);
    // One malformed sequence anywhere makes the whole text count as not UTF-8: it is returned
    // unconverted, with all three flags false.
    if (length <= 0) return text;
    beyond_ascii |= length > 1;
    at += static_cast<size_t>(length);
  }
  if (!beyond_ascii) return text;
  *utf8 = true;
  std::string cp932;
  for (size_t at = 0; at < text.size();) {
    const size_t length = static_cast<size_t>(machine::utf8_valid_length(text, at));
    const std::string character = text.substr(at, length);
    at += length;
    // at has already moved past the character, so it equals length only for the first one; a later
    // U+FEFF goes through the conversion below.
    if (at == length && character == "\xEF\xBB\xBF") {
      *byte_order_mark = true;
      continue;
    }
    std::string bytes, back;
    // Converting back catches characters that share a CP932 code: U+00A5 becomes the code of
    // U+005C, returns as U+005C, and so is refused.
    if (!machine::utf8_to_cp932(character, &bytes) || bytes.empty() || bytes.size() > 2 ||
        !machine::cp932_to_utf8_exact(bytes, &back) || back != character) {
      *refused = true;
      break;
    }
    cp932 += bytes;
  }
  return cp932;
}

std::vector<std::string> fgets_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  while (!text.empty()) {
    size_t n = 0;
    // A buffer of 81 keeps one byte for the NUL. 200 bytes without a line end give pieces of 80,
    // 80 and 40.
    while (n < text.size() && n < 80) {
      if (text[n++] == '\n') break;
    }
    pieces.emplace_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return pieces;
}

std::string other_entries(const char* keep) {
  std::string names;
  DIR* dir = opendir(fuzz_data_dir().c_str());
  // Non-empty, so an unreadable directory is not taken for one without leftovers.
  if (!dir) return "?";
  while (const dirent* e = readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..") || !std::strcmp(e->d_name, keep))
      continue;
    names += e->d_name;
    names += ' ';
  }
  closedir(dir);
  return names;
}

}  // namespace tov::fuzzing
