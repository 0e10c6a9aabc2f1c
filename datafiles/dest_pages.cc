// Destination pages: loading a page file "CPDIR.P?" into the page buffer,
// saving the page, and creating the directories that the destination lines
// name. A page is CP932 or UTF-8 (the file layer reads either as CP932 and
// saves it in the encoding it was read in); a line with a control byte or
// a character Shift-JIS cannot hold refuses the page.
#include "datafiles/dest_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datafiles/data_file_lines.h"
#include "platform/dos_files.h"
#include "shared/shared_values.h"
#include "shared/text_bytes.h"

namespace tov {

namespace {


// The path base_dir + name; false when it does not fit (then no file is opened).
bool page_path(const char* name, char (&path)[path_bytes]) {
  const int length = std::snprintf(path, sizeof path, "%s%s", base_dir, name);
  return length >= 0 && length < static_cast<int>(sizeof path);
}

}  // namespace

// Loads base_dir + name; the current page changes only when the whole file
// was read. Returns 0 when loaded, 1 when not.
int load_page(const char* name, dest_line* page) {
  char path[path_bytes];
  std::FILE* file = page_path(name, path) ? open_file(path, "r") : nullptr;
  if (file == nullptr) {
    std::printf("ファイルが読み込めません！ [File 02]\n");
    return 1;
  }
  dest_line lines[dest_page_lines];
  int16_t count = 0;
  int line_number = 1;  // line of the file that the next piece belongs to
  char piece[piece_chars + 1];
  int length = 0;
  while (read_piece(piece, sizeof piece, file, &length) != nullptr) {
    if (count >= dest_page_lines) {
      std::printf("データが多すぎます。< MAX 20 > cpdir.p?\n");
      std::fclose(file);
      return 1;
    }
    const int piece_line = line_number;
    const bool has_line_end = length > 0 && piece[length - 1] == '\n';
    if (has_line_end) {
      piece[length - 1] = '\0';
      ++line_number;
    } else if (length == piece_chars) {
      // A full piece: a line of exactly 80 characters when its line end
      // follows, which ends it as it ends every line, so the page reads back
      // as save_page writes it (one destination a line, no empty one after
      // it). A line that goes on past 80 characters would be cut into a
      // directory it does not name, so the page is refused.
      const int next = std::fgetc(file);
      if (next != EOF && next != '\n') {
        std::printf("行が長すぎます。< MAX 80 > %s %d 行目\n", name, line_number);
        std::fclose(file);
        return 1;
      }
      if (next == '\n') ++line_number;
    }
    // A control byte would make a directory of a name no one sees (or a
    // page of a UTF-16 file, full of NUL bytes): the page is refused.
    if (holds_control_byte(piece, has_line_end ? length - 1 : length, false)) {
      report_control_byte(name, piece_line);
      std::fclose(file);
      return 1;
    }
    std::memcpy(lines[count], piece, sizeof piece);
    ++count;
  }
  // A read error is no end of the file: a page read in part is refused as a
  // missing one is, so it can never be saved over the whole one.
  // A character Shift-JIS cannot hold (in a UTF-8 page) stops the reading
  // the same way; it is named with its line.
  const bool read_whole = !std::ferror(file);
  const int16_t unheld_line = refused_line(file);
  std::fclose(file);
  if (!read_whole) {
    if (unheld_line > 0) report_unheld_character(name, unheld_line);
    else std::printf("ファイルが読み込めません！ [File 02]\n");
    return 1;
  }
  std::memcpy(page, lines, sizeof(dest_line) * count);
  dest_count = count;
  std::snprintf(dest_name, sizeof dest_name, "%s", name);
  return 0;
}

// Prints each line of the page and creates its directories.
void make_page_dirs(dest_line* page) {
  for (int16_t n = 0; n < dest_count; ++n) {
    std::printf("make dir [%s]\n", page[n]);
    make_path(page[n]);
  }
}

// Creates, from the outermost, every directory ended by a separator after
// the first one. A two-byte character is stepped over whole, so its second
// byte is never taken for a separator.
void make_path(const char* path) {
  char directory[dest_line_bytes];
  bool first_seen = false;
  for (size_t k = 0; path[k] != '\0'; ++k) {
    if (is_lead_byte(path[k])) {
      if (path[k + 1] == '\0') break;
      ++k;
      continue;
    }
    if (!is_separator(path[k])) continue;
    if (!first_seen) {
      first_seen = true;
      continue;
    }
    if (k >= sizeof directory) break;  // longer than any destination line
    std::memcpy(directory, path, k);
    directory[k] = '\0';
    const int16_t code = make_directory(directory);
    if (code != 0 && code != error_access_denied) std::printf("dir make error [%s]\n", directory);
  }
}

// The file dialog's P command: the character after the P names the page to
// load; E or e opens the page editor instead.
// Writes the page whole through a temporary file that replaces the old
// file only when complete; ends the run when the page cannot be saved (the
// old file then stays as it was).
void save_page(dest_line* page) {
  char path[path_bytes];
  std::FILE* file = dest_name[0] != '\0' && page_path(dest_name, path) ? open_rewrite(path) : nullptr;
  if (file == nullptr) {
    std::printf("end ファイルが読み込めません！\n");
    std::exit(1);
  }
  for (int16_t n = 0; n < dest_count; ++n) std::fprintf(file, "%s\n", page[n]);
  if (finish_rewrite(file) != 0) {
    std::printf("end ファイルが読み込めません！\n");
    std::exit(1);
  }
}

}  // namespace tov
