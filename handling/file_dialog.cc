// The file dialog: shows one catalogued file with its viewer, then asks for
// a destination number or a one-letter command and carries it out. It is a
// state machine from ENTRY to DONE; what became of the file is left in the
// entry's state.
#include "handling/file_dialog.h"

#include <cstdio>
#include <cstring>

#include "handling/copy_file.h"
#include "handling/page_switch.h"
#include "handling/steps_back.h"
#include "handling/viewer_launch.h"
#include "platform/dos_files.h"
#include "platform/file_in_hand.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "screens/line_input.h"
#include "screens/settings_screen.h"
#include "screens/title_bar.h"
#include "shared/end_run.h"
#include "shared/shared_values.h"

namespace tov {

namespace {

// The states of the dialog.
enum class dialog_state { entry, view, mark, wait, rule, prompt, copy, rename, done };

constexpr int16_t no_key = -1;        // wait_key when no key was read
constexpr int16_t prompt_width = 3;   // field of the destination prompt
constexpr int16_t rename_width = 12;  // field of the rename prompt
constexpr int max_digits = 3;         // digits the prompt's field can hold
constexpr int16_t no_number = 999;    // beyond every destination number

// What the typed line asks for.
enum class parse_kind { nothing, number, command };

// The outcome of parsing the typed line.
struct parse_result {
  parse_kind kind;
  int16_t number;   // the destination number, for parse_kind::number
  char command;     // the command character, for parse_kind::command
  int position;     // where the command stands in the line
};

// Reads the typed line: blanks and tabs are skipped, digits join into one
// number, and the first other character is the command, which ends the
// parse and drops the digits collected before it.
parse_result parse_line(const char* line) {
  int digits = 0;
  int16_t value = 0;
  for (int i = 0; line[i] != '\0'; ++i) {
    char c = line[i];
    if (c == ' ' || c == '\t') continue;
    if (c >= '0' && c <= '9') {
      // The field holds three characters, so more digits cannot arrive;
      // should they, the number is one no page can hold.
      if (++digits > max_digits)
        value = no_number;
      else
        value = static_cast<int16_t>(value * 10 + (c - '0'));
      continue;
    }
    return {parse_kind::command, 0, c, i};
  }
  if (digits == 0) return {parse_kind::nothing, 0, 0, 0};
  return {parse_kind::number, value, 0, 0};
}

// Copies text into a buffer of the given size; returns false, leaving the
// buffer empty, when it does not fit.
bool copy_text(char* out, std::size_t size, const char* text) {
  std::size_t length = std::strlen(text);
  if (length >= size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text, length + 1);
  return true;
}

// Prints the key-wait prompt and waits for one key, which is discarded.
void wait_for_key() {
  std::printf("なにか押して下さい。\n");
  read_no_echo();
}

// Draws the prompt and reads the typed line into line.
void read_prompt(dest_line* page, const file_entry& entry, char* line) {
  show_destinations(page);
  std::printf("\n   [%13s ] ", entry.name);
  std::printf("転送先のディレクトリー番号を入力して下さい。 ");
  rewind_input();
  std::printf("\033[>5l");
  line_input(line, prompt_width);
  std::printf("\033[>5h\n");
}

// Asks for another name for the target; the typed text becomes the entry's
// name, which the next copy attempt appends to the destination.
void read_new_name(file_entry& entry, char* line) {
  clear_screen(0);
  std::printf("同じ名前のファイルが有ります。[%s]\n", entry.name);
  std::printf("名前を変更して下さい。\n");
  std::printf("\033[>5l");
  line_input(line, rename_width);
  copy_text(entry.name, sizeof entry.name, line);
  std::printf("\033[>5h\n");
}

// One copy attempt to destination n under the entry's current name.
// Returns the next state; the entry's name is source_name again unless the
// rename loop goes on.
dialog_state copy_attempt(dest_line* page, file_entry* catalogue, int16_t index, int16_t n,
                          const char* source_name) {
  file_entry& entry = catalogue[index];
  const int16_t state_before = entry.state;
  char target_path[path_bytes];
  int16_t result;
  std::size_t line_length = std::strlen(page[n]);
  std::size_t name_length = std::strlen(entry.name);
  if (line_length + name_length >= sizeof target_path) {
    // The destination and the name do not fit the target path: nothing is
    // written, and the attempt ends as a failed copy. The message names the
    // 81 characters of a path field.
    static_assert(path_bytes - 1 == 81);
    std::printf("\n転送先のパス名が長すぎます。（８１文字まで） [%s%s]\n", page[n], entry.name);
    result = copy_failed;
  } else {
    std::memcpy(target_path, page[n], line_length);
    std::memcpy(target_path + line_length, entry.name, name_length + 1);
    result = fl_copy(source_name, target_path);
  }
  if (result == copy_target_exists) return dialog_state::rename;
  if (result == copy_done) {
    remove_source(source_name, catalogue, index);
    note_copy(catalogue, index, state_before, source_name, target_path);
  } else {
    wait_for_key();
  }
  copy_text(entry.name, sizeof entry.name, source_name);
  return dialog_state::done;
}

}  // namespace

// The destination list: the program's title bar, the header, and line k of
// the page as destination number k.
void show_destinations(dest_line* page) {
  title_bar(0);
  title_bar(3);
  for (int16_t k = 0; k < dest_count; ++k) std::printf("  [ %2d ] : [ %s ]\n", k, page[k]);
}

// Runs the dialog for entry index, whose state the caller read as state.
void file_dialog(const gload_entry* table, file_entry* catalogue, dest_line* page, int16_t index,
                 int16_t state) {
  file_entry& entry = catalogue[index];
  char line[path_bytes] = {};
  char source_name[path_bytes] = {};
  int16_t viewer = 0;
  int16_t wait_key = no_key;
  int16_t n = 0;
  dialog_state at = dialog_state::entry;

  while (at != dialog_state::done) {
    switch (at) {
      case dialog_state::entry:
        clear_screen(0);
        if (state >= 0 && state < state_shown) {
          viewer = state;
          at = dialog_state::view;
        } else if (state >= state_shown && state < state_gone) {
          viewer = static_cast<int16_t>(state - state_shown);
          at = dialog_state::view;
        } else {
          at = dialog_state::done;
        }
        break;

      case dialog_state::view:
        // Named by its own name while its picture is shown and its
        // destination asked (the terminal's title, the row below).
        show_file_in_hand(entry.name, static_cast<int16_t>(index + 1), file_count);
        run_viewer(table[viewer].D, table[viewer].O1, table[viewer].O2, entry.name);
        at = dialog_state::mark;
        break;

      case dialog_state::mark:
        if (entry.state < state_shown) entry.state = static_cast<int16_t>(entry.state + state_shown);
        at = dialog_state::wait;
        break;

      case dialog_state::wait:
        wait_key = no_key;
        if (stop_check == 0) {
          std::printf("なにか押して下さい。\n");
          wait_key = read_no_echo();
        }
        at = dialog_state::rule;
        break;

      case dialog_state::rule:
        if (graphic_mode != 0 && wait_key != 'p' && wait_key != 'P') {
          at = dialog_state::done;
        } else {
          hide_graphics();
          at = dialog_state::prompt;
        }
        break;

      case dialog_state::prompt: {
        read_prompt(page, entry, line);
        parse_result typed = parse_line(line);
        if (typed.kind == parse_kind::nothing) break;
        if (typed.kind == parse_kind::number) {
          if (typed.number < dest_count) {
            n = typed.number;
            copy_text(source_name, sizeof source_name, entry.name);
            at = dialog_state::copy;
          }
          break;
        }
        switch (typed.command) {
          case 'D':
          case 'd':
            if (delete_command(catalogue, index)) {
              at = dialog_state::done;
            } else {
              std::printf("ファイルが削除できません\n");
              read_no_echo();
            }
            break;
          case 'H':
          case 'h':
            help_dialog();
            break;
          case 'M':
          case 'm':
            settings_screen(nullptr);
            wait_key = no_key;
            at = dialog_state::rule;
            break;
          case 'N':
          case 'n':
            at = dialog_state::done;
            break;
          case 'P':
          case 'p':
            switch_page(line, typed.position, page);
            break;
          case 'E':
          case 'e':
          case 'Q':
          case 'q':
            end_run();
          case 'R':
          case 'r':
            clear_screen(0);
            show_graphics();
            at = dialog_state::mark;
            break;
          case 'U':
          case 'u':
            // The latest step taken back: its file is the one to handle
            // now, which the caller goes to. Otherwise the message and the
            // key wait are done, and the prompt comes again.
            if (undo_last_step(catalogue) >= 0) at = dialog_state::done;
            break;
          default:
            break;
        }
        break;
      }

      case dialog_state::copy:
        at = copy_attempt(page, catalogue, index, n, source_name);
        break;

      case dialog_state::rename:
        read_new_name(entry, line);
        at = dialog_state::copy;
        break;

      case dialog_state::done:
        break;
    }
  }
}

}  // namespace tov
