// Reading and writing the settings file "TOV_CNF.dat": four digit
// characters, one per mode flag, in the order stop_check,
// delete_after_copy, graphic_mode, select_mode.
#include "datafiles/settings_file.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "shared/shared_values.h"
#include "datafiles/data_file_lines.h"
#include "platform/dos_files.h"

namespace tov {

namespace {

// The flags in the order of their bytes in the file.
const std::array<int16_t*, 4> flags_in_file_order = {&stop_check, &delete_after_copy,
                                                     &graphic_mode, &select_mode};

// Sets every flag to 0.
void clear_flags() {
  for (int16_t* flag : flags_in_file_order) *flag = 0;
}

// The path base_dir + "TOV_CNF.dat".
void settings_path(const char* base_dir, char (&path)[path_bytes]) {
  std::snprintf(path, sizeof path, "%s%s", base_dir, settings_file_name);
}

}  // namespace

// Reads the four flags; all 0 when the file is missing or short.
void load_settings(const char* base_dir) {
  char path[path_bytes];
  settings_path(base_dir, path);
  std::FILE* file = open_file(path, "r");
  if (file == nullptr) {
    std::printf("ファイルが読み込めません！ [tov_cnf.dat]\n");
    clear_flags();
    return;
  }
  char bytes[4];
  const size_t got = std::fread(bytes, 1, sizeof bytes, file);
  clear_flags();
  // A read error is no short file: the file is refused as a missing one is.
  if (std::ferror(file)) {
    // A character Shift-JIS cannot hold (in a UTF-8 file) is named first.
    const int16_t unheld_line = refused_line(file);
    std::fclose(file);
    if (unheld_line > 0) report_unheld_character(settings_file_name, unheld_line);
    std::printf("ファイルが読み込めません！ [tov_cnf.dat]\n");
    return;
  }
  if (got == sizeof bytes) {
    // A NUL byte ends the conversion; the flags from there on stay 0.
    for (size_t k = 0; k < sizeof bytes && bytes[k] != '\0'; ++k) {
      const char c = bytes[k];
      *flags_in_file_order[k] = c >= '0' && c <= '9' ? static_cast<int16_t>(c - '0') : 0;
    }
  }
  std::fclose(file);
}

// Writes the four flags through a temporary file that replaces the old file
// only when complete; a failure is reported and the run goes on.
void save_settings(const char* base_dir) {
  char text[32];
  std::snprintf(text, sizeof text, "%d%d%d%d", stop_check, delete_after_copy, graphic_mode,
                select_mode);
  char path[path_bytes];
  settings_path(base_dir, path);
  std::FILE* file = open_rewrite(path);
  if (file == nullptr) {
    std::printf("ファイルが書き込めません！ [tov_cnf.dat]\n");
    return;
  }
  std::fputs(text, file);
  if (finish_rewrite(file) != 0) std::printf("ファイルが書き込めません！ [tov_cnf.dat]\n");
}

}  // namespace tov
