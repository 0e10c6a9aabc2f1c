// Pieces of the data files with their length, and the refusals of a line.
#include "datafiles/data_file_lines.h"

#include <cstring>

#include "shared/text_bytes.h"

namespace tov {

// The buffer is filled with a byte that is no NUL first: after fgets the
// last NUL in it is the one fgets ended the piece with.
char* read_piece(char* piece, int size, std::FILE* file, int* length) {
  std::memset(piece, 0x01, static_cast<size_t>(size));
  if (std::fgets(piece, size, file) == nullptr) return nullptr;
  int end = size - 1;
  while (end > 0 && piece[end] != '\0') --end;
  *length = end;
  return piece;
}

bool holds_control_byte(const char* piece, int length, bool tab_is_blank) {
  if (length > 0 && piece[length - 1] == '\n') --length;
  for (int k = 0; k < length; ++k) {
    if (!is_control_byte(piece[k])) continue;
    if (tab_is_blank && piece[k] == '\t') continue;
    return true;
  }
  return false;
}

void report_control_byte(const char* file, int line) {
  std::printf("制御文字があります。 %s %d 行目\n", file, line);
}

void report_unheld_character(const char* file, int line) {
  std::printf("Shift-JIS にない文字があります。 %s %d 行目\n", file, line);
}

}  // namespace tov
