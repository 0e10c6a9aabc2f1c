// Fuzz target: the viewer table reader. The input is the raw content of
// "gload.dat" (a UTF-8 one that holds a character CP932 cannot hold, which
// ends the run, is not loaded whole). Each piece the reader takes (at most 80 characters, up to a
// line end) goes through parse_viewer_line and next_field, and the whole
// file through load_viewer_table (cut to 20 pieces, so that the run never
// ends for too much data). Every stored field must be NUL-terminated within
// its width and hold exactly the line's field without blanks and tabs; a
// field too long for its record refuses the line, never cuts it.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/viewer_table.h"
#include "fuzz/fuzz_support.h"
#include "shared/shared_values.h"

namespace {

using tov::gload_entry;

// The four fields of a line as the file format defines them.
std::vector<std::string> model_fields(const char* line) {
  std::vector<std::string> fields(4);
  size_t pos = 0;
  for (std::string& field : fields) {
    for (;;) {
      const char c = line[pos];
      if (c == '\0' || c == '\n') break;
      ++pos;
      if (c == ';') break;
      if (c != ' ' && c != '\t') field += c;
    }
  }
  return fields;
}

// True when a record field is NUL-terminated within its size.
bool terminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

// Checks one piece against the model and next_field's own bounds.
void check_piece(const std::string& piece) {
  char line[81];
  std::memcpy(line, piece.data(), piece.size());
  line[piece.size()] = '\0';
  const std::vector<std::string> fields = model_fields(line);

  gload_entry entry;
  std::memset(&entry, 'X', sizeof entry);
  const int16_t result = tov::parse_viewer_line(line, &entry);
  const bool too_long = fields[0].size() > 3 || fields[1].size() > 80 || fields[2].size() > 9 ||
                        fields[3].size() > 9;
  TOV_FUZZ_CHECK(result == (too_long ? 1 : 0));
  if (result == 0) {
    TOV_FUZZ_CHECK(terminated(entry.type, sizeof entry.type) && entry.type == fields[0]);
    TOV_FUZZ_CHECK(terminated(entry.D, sizeof entry.D) && entry.D == fields[1]);
    TOV_FUZZ_CHECK(terminated(entry.O1, sizeof entry.O1) && entry.O1 == fields[2]);
    TOV_FUZZ_CHECK(terminated(entry.O2, sizeof entry.O2) && entry.O2 == fields[3]);
  } else {
    gload_entry untouched;
    std::memset(&untouched, 'X', sizeof untouched);
    TOV_FUZZ_CHECK(std::memcmp(&entry, &untouched, sizeof entry) == 0);
  }

  // next_field from every position: it moves forward, stays within the
  // line and writes a NUL-terminated field of at most 81 bytes.
  const int length = static_cast<int>(std::strlen(line));
  for (int pos = 0; pos <= length; ++pos) {
    char out[82 + 16];
    std::memset(out, 'X', sizeof out);
    const int next = tov::next_field(line, pos, out);
    TOV_FUZZ_CHECK(next >= pos && next <= length);
    TOV_FUZZ_CHECK(std::memchr(out, '\0', 82) != nullptr);
    TOV_FUZZ_CHECK(out[82] == 'X');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tov::fuzzing::fuzz_data_dir();
  const std::string_view raw(reinterpret_cast<const char*>(data), size);

  std::vector<size_t> raw_end;
  const std::string text = tov::fuzzing::dos_text(raw, &raw_end);
  const std::vector<std::string> pieces = tov::fuzzing::fgets_pieces(text);
  for (const std::string& piece : pieces) check_piece(piece);

  // The whole file, cut after its 20th piece.
  size_t keep = raw.size();
  if (pieces.size() > 20) {
    size_t delivered = 0;
    for (size_t k = 0; k < 20; ++k) delivered += pieces[k].size();
    keep = raw_end[delivered - 1];
  }
  // A character CP932 cannot hold (in a UTF-8 table) ends the run, as a
  // table that cannot be read does.
  bool utf8, byte_order_mark, refused;
  tov::fuzzing::data_file_text(raw.substr(0, keep), &utf8, &byte_order_mark, &refused);
  if (refused) return 0;
  tov::fuzzing::write_data_file("gload.dat", raw.substr(0, keep));
  gload_entry table[tov::viewer_table_records];
  std::memset(table, 'X', sizeof table);
  tov::viewer_count = -1;
  tov::load_viewer_table(tov::base_dir, table);
  TOV_FUZZ_CHECK(tov::viewer_count >= 0 && tov::viewer_count <= 20);
  TOV_FUZZ_CHECK(static_cast<size_t>(tov::viewer_count) <= pieces.size());
  for (int k = 0; k < tov::viewer_count; ++k) {
    TOV_FUZZ_CHECK(terminated(table[k].type, sizeof table[k].type));
    TOV_FUZZ_CHECK(terminated(table[k].D, sizeof table[k].D));
    TOV_FUZZ_CHECK(terminated(table[k].O1, sizeof table[k].O1));
    TOV_FUZZ_CHECK(terminated(table[k].O2, sizeof table[k].O2));
  }
  return 0;
}
