// Title bars, the destination header and the help screens. Every bar fills
// one line of 80 columns and ends with a full stop in the last column.
#include "screens/title_bar.h"

#include <cstddef>
#include <cstdio>

#include "shared/shared_values.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace tov {

namespace {

// Clears the text, goes to the top line and prints the page-name box
// (columns 1 to 12, white reverse).
void begin_bar() {
  clear_screen(0);
  set_cursor(0, 0);
  std::printf("\033[47m[ %8s ]", dest_name);
}

// Prints the lines of a help screen, one print each, and waits for a key.
template <std::size_t N>
void help_screen(const char* const (&lines)[N]) {
  title_bar(2);
  for (const char* line : lines) std::printf("%s", line);
  std::printf("なにか押して下さい。");
  read_no_echo();
  std::printf("\n");
}

// The file dialog's keys: the key names fill 27 columns, then the colon.
constexpr const char* dialog_lines[] = {
    "\t\t 'Ｄ' & 'ｄ'                : ファイルの削除\n",
    "\t\t 'Ｅ' & 'ｅ'                : 終了\n",
    "\t\t 'Ｑ' & 'ｑ'                : 終了\n\n",
    "\t\t 'Ｍ' & 'ｍ'                : モードの設定\n\n",
    "\t\t 'Ｎ' & 'ｎ'                : 次の画面へいきます\n\n",
    "\t\t 'Ｐ？' & 'ｐ？'            : ページの切り換え\n",
    "\t\t 'ＰＥ' & 'ｐｅ'            : ページの編集\n\n",
    "\t\t 'Ｒ' & 'ｒ'                : 再表示\n",
    "\t\t 'Ｈ' & 'ｈ' & 'HELP'       : ヘルプ画面の表示\n\n",
};

// The selection grid's keys; the cursor keys' action is on the third line.
constexpr const char* grid_lines[] = {
    "\t\t 'Ｅ' & 'ｅ'                : 終了\n",
    "\t\t 'Ｑ' & 'ｑ'                : 終了\n\n",
    "\t\t '↑' & '↓' & '→' & '←'\n",
    "\t\t '８' & '２' & '６' & '４'\n",
    "\t\t                            : カーソルの移動\n\n",
    "\t\t 'Ｎ' & 'ｎ' & '９'         : 次のページにうつる\n",
    "\t\t 'Ｂ' & 'ｂ' & '７'         : 前のページにうつる\n\n",
    "\t\t 'Ｈ' & 'ｈ' & 'HELP'       : ヘルプ画面の表示\n\n",
    "\t\t '５' & 'R'                 : 決定\n",
};

}  // namespace

// Draws the bar of the given kind; see the header for the kinds.
void title_bar(int16_t kind) {
  std::printf("\033[>1h");
  switch (kind) {
    case 0:
      begin_bar();
      std::printf("\033[46m");
      std::printf("                     TOV.EXE");
      std::printf("             Ver %4.2f", version_number);
      std::printf("                  .\033[37m\n");
      break;
    case 1:
      begin_bar();
      std::printf("\033[46m");
      std::printf("                     モードの設定");
      std::printf("                                  .");
      std::printf("\033[37m\n\n");
      break;
    case 2:
      begin_bar();
      std::printf("\033[41m");
      std::printf("                    ヘルプ画面");
      std::printf("                                   ");
      std::printf("  .\033[37m\n\n");
      break;
    case 3:
      set_cursor(0, 1);
      std::printf("\033[42m   番号 ：             ");
      std::printf("［　転送先のディレクトリー ］");
      std::printf("                           .");
      std::printf("\n\033[37m");
      break;
    case 4:
      begin_bar();
      std::printf("\033[46m");
      std::printf("                        ページ編集");
      std::printf("                                 .");
      std::printf("\033[37m\n\n");
      break;
    default:
      break;
  }
}

// The file dialog's help screen.
void help_dialog() { help_screen(dialog_lines); }

// The selection grid's help screen.
void help_grid() { help_screen(grid_lines); }

}  // namespace tov
