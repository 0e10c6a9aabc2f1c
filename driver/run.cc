// The run driver: the argument check (with --help and --version), the
// start-up in its fixed order, and the continuous run over the catalogue
// (or the selection grid's run).
#include "driver/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datafiles/dest_pages.h"
#include "datafiles/settings_file.h"
#include "datafiles/viewer_table.h"
#include "driver/catalogue.h"
#include "driver/selection_grid.h"
#include "handling/file_dialog.h"
#include "handling/steps_back.h"
#include "platform/command_line.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "screens/settings_screen.h"
#include "shared/end_run.h"
#include "shared/shared_values.h"
#include "shared/text_bytes.h"

namespace tov {

namespace {

// The longest base_dir, 70 characters: base_dir followed by "TOV_CNF.dat",
// the longest data-file path, fills a path field.
constexpr size_t base_dir_limit = path_bytes - sizeof settings_file_name;

// Prints the usage text, piece by piece.
void print_usage() {
  std::printf("\t\t TOV.exe Ver. %4.2f \n\n", version_number);
  std::printf("\t\t 立ち上げかた\n\n");
  std::printf("\t\t TOV.exe [DIR]\n\n");
  std::printf("\t\t DIR : GLOAD.dat CPDIR.p?のある");
  std::printf("ディレクトリを指定して下さい。\n");
}

// What --help prints: in English, for a user before the Japanese screens:
// the usage, the options, the keys at a glance and where the guide is.
constexpr const char* help_text =
    "Usage: tov DIR\n"
    "       tov --help | --version\n"
    "\n"
    "Sorts the picture files of the current directory into destination\n"
    "directories from the keyboard: each file is shown by its viewer, then\n"
    "copied (or moved) into the destination whose number is typed. DIR is the\n"
    "data directory (at most 70 characters): gload.dat, the viewer of each\n"
    "extension; TOV_CNF.dat, the settings; CPDIR.P0, CPDIR.P1, ..., the pages\n"
    "of up to 20 destination directories. The screens are in Japanese, on a\n"
    "UTF-8 terminal of 80 x 25 cells.\n"
    "\n"
    "Options:\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Keys at a glance:\n"
    "  settings screen     1 to 5 change an item, 6 leaves the screen\n"
    "  after a picture     any key; in graphic mode P asks for the destination\n"
    "  destination prompt  a number and RETURN copies the file there;\n"
    "                      D to the Trash, U undo the last step, N next file,\n"
    "                      R show again, M settings, P and a character switch\n"
    "                      the page, PE edit the page, H or F1 help, E or Q end\n"
    "  selection grid      arrows move, RETURN shows the file, U undo the last\n"
    "                      step, N and B turn the page, H or F1 help, Q or E end\n"
    "  page editor         1 add, 2 remove, 3 change, 4 exchange, 5 save and leave\n"
    "\n"
    "Every step is noted in ~/.local/state/tov/journal.\n"
    "The guide: man tov, and the README's guide for readers of no Japanese.\n";

// Copies the argument, turned into Shift-JIS text, into base_dir with a
// final separator (an empty argument stays empty: the current directory).
// Returns 0, or 1 after a message when it has no Shift-JIS form or would be
// longer than 70 characters.
int set_base_dir(const char* host_argument) {
  char argument[256];
  const int16_t converted = argument_text(host_argument, argument, sizeof argument);
  if (converted == argument_not_representable) {
    std::printf("ディレクトリ名に使えない文字があります。\n");
    return 1;
  }
  const size_t length = std::strlen(argument);
  const bool add_separator = length > 0 && !ends_with_separator(argument);
  if (converted == argument_too_long || length + (add_separator ? 1 : 0) > base_dir_limit) {
    std::printf("ディレクトリ名が長すぎます。< MAX %d > [%s]\n", static_cast<int>(base_dir_limit), argument);
    return 1;
  }
  std::memcpy(base_dir, argument, length);
  if (add_separator) base_dir[length] = '/';
  base_dir[length + (add_separator ? 1 : 0)] = '\0';
  return 0;
}

// Allocates one run-long buffer; ends the run when there is no memory.
void* allocate_buffer(size_t bytes) {
  void* buffer = std::calloc(1, bytes);
  if (buffer == nullptr) {
    std::printf("メモリーがありません  (rwbuf) \n");
    std::exit(1);
  }
  return buffer;
}

}  // namespace

// Start-up, then the selection grid or the continuous run, then the end.
// "--help" and "--version" are answered before the start-up (the help in
// English, the designed usage text stays for a wrong call); every other
// single argument is the data directory, so a directory named "--help" is
// given as "./--help".
int tov_main(int argc, char** argv) {
  if (argc != 2) {
    print_usage();
    return 1;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(help_text, stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("TOV %4.2f\n", version_number);
    return 0;
  }
  if (set_base_dir(argv[1]) != 0) return 1;

  auto* catalogue = static_cast<file_entry*>(allocate_buffer(catalogue_bytes));
  auto* table = static_cast<gload_entry*>(allocate_buffer(viewer_table_bytes));
  auto* page = static_cast<dest_line*>(allocate_buffer(dest_page_bytes));

  setup_video();
  // The settings screen clears the screen: lines of the viewer table that
  // were refused (their pictures will not be catalogued) are shown until a
  // key is pressed.
  if (load_viewer_table(base_dir, table) > 0) {
    std::printf("なにか押して下さい。\n");
    read_no_echo();
  }
  load_settings(base_dir);
  std::snprintf(search_name, sizeof search_name, "*.*");
  settings_screen(search_name);
  save_settings(base_dir);
  clear_screen(2);
  if (graphic_mode == 0) {
    if (load_page("CPDIR.P0", page) != 0) std::exit(1);
    make_page_dirs(page);
  }
  build_catalogue(search_name, table, viewer_count, catalogue);
  start_steps_back();

  if (select_mode != 0) {
    selection_grid(table, catalogue, page);  // ends the run itself
  } else {
    for (int16_t i = 0; i < file_count; ++i) {
      clear_screen(2);
      hide_graphics();
      file_dialog(table, catalogue, page, i, catalogue[i].state);
      // A step taken back with U: the run goes back to its file, and the
      // files after it follow again.
      const int16_t back = step_taken_back();
      if (back >= 0) i = static_cast<int16_t>(back - 1);
    }
  }

  std::free(catalogue);
  std::free(table);
  std::free(page);
  std::printf("\033[>5l");
  end_run();
}

}  // namespace tov
