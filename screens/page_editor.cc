// The destination page editor: a menu that adds, removes, changes and
// exchanges lines of the current page, and saves the page when left.
#include "screens/page_editor.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "datafiles/dest_pages.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screens/line_input.h"
#include "screens/title_bar.h"
#include "shared/shared_values.h"
#include "shared/text_bytes.h"

namespace tov {

namespace {

constexpr int16_t not_a_number = 99;  // value of an answer that is not a number
constexpr int16_t number_width = 2;   // characters of a typed line number
constexpr int16_t dir_name_width = 76;

// Draws the title bar and the five items.
void draw_menu() {
  title_bar(4);
  std::printf("\t\t［１］　：　コピー先ディレクトリーの追加\n");
  std::printf("\t\t［２］　：　コピー先ディレクトリーの削除\n");
  std::printf("\t\t［３］　：　コピー先ディレクトリーの変更\n");
  std::printf("\t\t［４］　：　コピー先ディレクトリーの入れ替え\n");
  std::printf("\n\t\t［５］　：　終了\n\n");
}

// Asks for an item until a digit 1 to 5 is pressed; returns that digit.
int read_menu_item() {
  for (;;) {
    set_cursor(0, 9);
    erase_line();
    std::printf("番号を指定して下さい。");
    std::printf("\033[>5l");
    rewind_input();
    std::printf("\033[>5h\n");
    const int key = read_key(1) & 0xFF;
    if (key >= '1' && key <= '5') return key;
  }
}

// Below the title bar: the header and every line with its number.
void show_line_list(const dest_line* page) {
  set_cursor(0, 1);
  erase_to_end();
  title_bar(3);
  for (int16_t n = 0; n < dest_count; ++n) std::printf("  [ %2d ] : [ %s ]\n", n, page[n]);
}

// Reads a line number of at most two digits; 99 when the answer is empty
// or holds anything but digits.
int16_t read_number() {
  int16_t number = not_a_number;
  char text[number_width + 1];
  rewind_input();
  std::printf("\033[>5l");
  line_input(text, number_width);
  if (text[0] != '\0') {
    number = 0;
    for (const char* p = text; *p != '\0'; ++p) {
      if (*p < '0' || *p > '9') {
        number = not_a_number;
        break;
      }
      number = static_cast<int16_t>(number * 10 + (*p - '0'));
    }
  }
  std::printf("\033[>5h\n");
  return number;
}

// True when number names a line of the page.
bool valid_line(int16_t number) { return number >= 0 && number < dest_count; }

// Asks for the line to edit, with the list redrawn before each question,
// until a line of the page is named.
int16_t read_line_to_edit(const dest_line* page) {
  for (;;) {
    show_line_list(page);
    std::printf("編集する行番号を指定して下さい。");
    const int16_t number = read_number();
    if (valid_line(number)) return number;
  }
}

// Asks with the prompt until a line of the page is named; a refused answer
// is erased and the question asked again on the same line.
int16_t read_line_in_place(const char* prompt) {
  for (;;) {
    std::printf("%s", prompt);
    const int16_t number = read_number();
    if (valid_line(number)) return number;
    std::printf("\033M");
    erase_line();
  }
}

// Item 1: a new line at the end of the page, unless the page is full.
void add_line(dest_line* page) {
  if (dest_count >= dest_page_lines) return;
  show_line_list(page);
  std::printf("新しく登録するディレクトリー名を指定して下さい\n");
  std::printf("\033[>5l\n");
  char name[dir_name_width + 1];
  if (read_dir_name(name) != 0) return;
  std::strcpy(page[dest_count], name);
  make_path(page[dest_count]);
  ++dest_count;
  std::printf("\033[>5h\n");
}

// Item 2: the chosen line goes, the following lines move up.
void remove_line(dest_line* page) {
  if (dest_count == 0) return;
  const int16_t chosen = read_line_to_edit(page);
  for (int16_t k = chosen; k < dest_count - 1; ++k) std::memmove(page[k], page[k + 1], sizeof(dest_line));
  --dest_count;
}

// Item 3: the chosen line is replaced by a new name, when it is accepted.
void change_line(dest_line* page) {
  if (dest_count == 0) return;
  const int16_t chosen = read_line_to_edit(page);
  std::printf("現在は [ %s ] です。\n", page[chosen]);
  std::printf("変更後のディレクトリー名を指定して下さい\n");
  char name[dir_name_width + 1];
  if (read_dir_name(name) != 0) return;
  std::strcpy(page[chosen], name);
  make_path(page[chosen]);
}

// Item 4: two lines change places.
void exchange_lines(dest_line* page) {
  if (dest_count == 0) return;
  show_line_list(page);
  const int16_t from = read_line_in_place("移動する元の番号を入力して下さい。");
  const int16_t to = read_line_in_place("移動する先の番号を入力して下さい。");
  // Whole lines through a working buffer; memmove because the two numbers
  // may name the same line.
  dest_line work;
  std::memcpy(work, page[from], sizeof work);
  std::memmove(page[from], page[to], sizeof work);
  std::memcpy(page[to], work, sizeof work);
}

// True for the bytes removed from a typed directory name.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

// Runs the menu until item 5, which saves the page.
int page_editor(dest_line* page) {
  for (;;) {
    draw_menu();
    switch (read_menu_item()) {
      case '1':
        add_line(page);
        break;
      case '2':
        remove_line(page);
        break;
      case '3':
        change_line(page);
        break;
      case '4':
        exchange_lines(page);
        break;
      default:
        save_page(page);
        return 0;
    }
  }
}

// Reads a name, removes its blanks, and accepts it when something is left
// that ends with a path separator.
int read_dir_name(char* buffer) {
  rewind_input();
  std::printf("\033[>5l");
  line_input(buffer, dir_name_width);
  std::printf("\033[>5h\n");
  char cleaned[dir_name_width + 1];
  std::size_t length = 0;
  for (const char* p = buffer; *p != '\0'; ++p)
    if (!is_blank(*p)) cleaned[length++] = *p;
  cleaned[length] = '\0';
  if (length > 0 && ends_with_separator(cleaned)) {
    std::memcpy(buffer, cleaned, length + 1);
    return 0;
  }
  std::printf("ディレクトリーの指定に誤りが有ります。\n");
  std::printf("なにか押して下さい。\n");
  read_no_echo();
  return 1;
}

}  // namespace tov
