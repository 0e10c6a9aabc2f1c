// Reading the viewer table "gload.dat": one record per line of up to four
// fields, type;D;O1;O2, read in pieces of at most 80 characters, CP932 or
// UTF-8 (the file layer reads either as CP932). A line with a control byte
// is refused; a character Shift-JIS cannot hold makes the table unreadable.
#include "datafiles/viewer_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/shared_values.h"
#include "datafiles/data_file_lines.h"
#include "platform/dos_files.h"

namespace tov {

namespace {

// Scratch for one field, what next_field may write: a path field, as D is a path.
constexpr int field_bytes = path_bytes;
constexpr int field_limit = field_bytes - 1;

constexpr int type_width = sizeof(gload_entry::type) - 1;
constexpr int D_width = sizeof(gload_entry::D) - 1;
constexpr int option_width = sizeof(gload_entry::O1) - 1;

// Copies a field that is known to fit into a record field of size bytes.
void copy_field(char* to, const char* from, size_t size) {
  const size_t n = std::min(std::strlen(from), size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// The piece without its line end, for messages.
void piece_text(const char* piece, char* out, size_t size) {
  std::snprintf(out, size, "%.*s", static_cast<int>(std::strcspn(piece, "\n")), piece);
}

}  // namespace

// Fills the table from base_dir + "gload.dat"; ends the run when the file
// cannot be read or holds more than 20 records. Returns the lines refused.
int16_t load_viewer_table(const char* base_dir, gload_entry* table) {
  char path[path_bytes];
  std::snprintf(path, sizeof path, "%sgload.dat", base_dir);
  std::FILE* file = open_file(path, "r");
  if (file == nullptr) {
    std::printf("ファイルが読み込めません！ [File 01]\n");
    std::exit(1);
  }
  int16_t count = 0;
  int16_t refused = 0;      // lines refused with a message
  int line_number = 1;      // number of the line the next piece belongs to
  char piece[piece_chars + 1];
  char text[piece_chars + 1];
  int length = 0;
  while (read_piece(piece, sizeof piece, file, &length) != nullptr) {
    if (count >= viewer_table_records) {
      std::printf("データが多すぎます。< MAX 20 > gload.dat\n");
      std::fclose(file);
      std::exit(1);
    }
    const bool has_line_end = length > 0 && piece[length - 1] == '\n';
    if (!has_line_end && length == piece_chars) {
      // The piece is full. A line end right after it gives the designed
      // empty record next; anything else means the line goes on past 80
      // characters, so one of its fields would be cut: the line is refused.
      const int next = std::fgetc(file);
      if (next != EOF && next != '\n') {
        piece_text(piece, text, sizeof text);
        std::printf("行が長すぎます。< MAX 80 > gload.dat %d 行目 [%s]\n", line_number, text);
        int c = next;
        while (c != EOF && c != '\n') c = std::fgetc(file);
        ++line_number;
        ++refused;
        continue;
      }
      if (next == '\n') std::ungetc(next, file);
    }
    // A control byte (a tab is a blank here) would reach a program's name
    // or options: the line is refused, as a line too long is.
    if (holds_control_byte(piece, length, true)) {
      report_control_byte("gload.dat", line_number);
      ++refused;
      int c = has_line_end ? '\n' : std::fgetc(file);
      while (c != EOF && c != '\n') c = std::fgetc(file);
      ++line_number;
      continue;
    }
    if (parse_viewer_line(piece, &table[count]) == 0) {
      ++count;
    } else {
      ++refused;
      piece_text(piece, text, sizeof text);
      std::printf("項目が長すぎます。< 拡張子 3 文字, オプション 9 文字まで > gload.dat %d 行目 [%s]\n", line_number, text);
    }
    if (has_line_end) ++line_number;
  }
  // A read error is no end of the file: a table read in part is refused as
  // a missing one is.
  if (std::ferror(file)) {
    // A character Shift-JIS cannot hold (in a UTF-8 table) stops the
    // reading the same way; its line is named first.
    const int16_t unheld_line = refused_line(file);
    std::fclose(file);
    if (unheld_line > 0) report_unheld_character("gload.dat", unheld_line);
    std::printf("ファイルが読み込めません！ [File 01]\n");
    std::exit(1);
  }
  std::fclose(file);
  viewer_count = count;
  return refused;
}

// Fills the four fields of entry from one line. Returns 0 when stored, 1
// when a field is longer than its width (nothing stored, nothing printed).
int16_t parse_viewer_line(const char* line, gload_entry* entry) {
  char type[field_bytes], D[field_bytes], O1[field_bytes], O2[field_bytes];
  int pos = next_field(line, 0, type);
  pos = next_field(line, pos, D);
  pos = next_field(line, pos, O1);
  next_field(line, pos, O2);
  if (std::strlen(type) > type_width || std::strlen(D) > D_width ||
      std::strlen(O1) > option_width || std::strlen(O2) > option_width)
    return 1;
  copy_field(entry->type, type, sizeof entry->type);
  if (type[0] == '\0') std::printf("type error \n");
  copy_field(entry->D, D, sizeof entry->D);
  if (D[0] == '\0') std::printf("dir error \n");
  copy_field(entry->O1, O1, sizeof entry->O1);
  copy_field(entry->O2, O2, sizeof entry->O2);
  return 0;
}

// Copies the field at pos into out, blanks and tabs dropped, and returns
// where the next field starts. A line end or the end of the text ends the
// field and is not passed; ";" ends it and is passed. At most 81 bytes are
// kept (a longer field still reads as longer than any record field).
int next_field(const char* line, int pos, char* out) {
  int length = 0;
  for (;;) {
    const char c = line[pos];
    if (c == '\0' || c == '\n') break;
    ++pos;
    if (c == ';') break;
    if (c == ' ' || c == '\t') continue;
    if (length < field_limit) out[length++] = c;
  }
  out[length] = '\0';
  return pos;
}

}  // namespace tov
