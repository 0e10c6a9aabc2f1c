// What the fuzz targets share: a machine built in memory (printed text goes
// to its console only), a temporary data directory that is removed at exit,
// and the check that stops a run when a property does not hold.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tov::fuzzing {

// Starts the test machine once and makes the temporary directory, which
// becomes base_dir. Returns the directory, ending with "/".
const std::string& fuzz_data_dir();

// Writes bytes to a file of the data directory, replacing it.
void write_data_file(const char* name, std::string_view bytes);

// The bytes of a file of the data directory ("" when missing).
std::string read_data_file(const char* name);

// What a DOS text stream of the file layer delivers for raw bytes: CR LF
// becomes LF, Ctrl-Z ends the data. raw_end, when given, receives for each
// delivered byte the raw offset just past what it used.
std::string dos_text(std::string_view raw, std::vector<size_t>* raw_end = nullptr);

// What a DOS text stream delivers for a data file's raw bytes: the DOS text,
// and for a file whose data is valid UTF-8 holding bytes beyond ASCII its
// CP932 form (a leading U+FEFF dropped), up to the first character CP932
// cannot hold or would give back as another. utf8, byte_order_mark and
// refused (the text stops at such a character) tell what was found.
std::string data_file_text(std::string_view raw, bool* utf8, bool* byte_order_mark, bool* refused);

// The pieces in which fgets with a buffer of 81 bytes reads text: up to and
// including a line end, at most 80 bytes each.
std::vector<std::string> fgets_pieces(std::string_view text);

// Names in the data directory other than the given one (leftover files).
std::string other_entries(const char* keep);

// A property that failed: the message, then abort so libFuzzer keeps the input.
[[noreturn]] inline void property_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, file, line);
  std::abort();
}

}  // namespace tov::fuzzing

#define TOV_FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::tov::fuzzing::property_failed(#condition, __FILE__, __LINE__))
