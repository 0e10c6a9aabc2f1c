// The mode settings screen: the four mode flags and the search pattern as
// numbered items; a digit toggles a flag, retypes the pattern or leaves.
#include "screens/settings_screen.h"

#include <cstdint>
#include <cstdio>

#include "shared/shared_values.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screens/line_input.h"
#include "screens/title_bar.h"

namespace tov {

namespace {

// One flag item: its label (a tab and 50 bytes) and its two value texts.
struct flag_item {
  int16_t* flag;
  const char* label;
  const char* when_zero;
  const char* when_nonzero;
};

constexpr flag_item flag_items[] = {
    {&stop_check, "\t［１］　：　画面表示後のストップチェック          ", "［止める］\n", "［止めない］\n"},
    {&delete_after_copy, "\t［２］　：　ファイルコピー後のファイルの削除処理  ", "［消さない］\n", "［消す］\n"},
    {&graphic_mode, "\t［３］　：　グラフィックモード                    ", "［ＯＦＦ］\n", "［ＯＮ］\n"},
    {&select_mode, "\t［４］　：　ファイル選択モード                    ", "［連続］\n", "［選択］\n"},
};

// Draws the whole screen; with no pattern, item 5 shows "(null)".
void draw_settings(const char* pattern) {
  title_bar(1);
  for (const flag_item& item : flag_items) {
    std::printf("%s", item.label);
    std::printf("%s", *item.flag != 0 ? item.when_nonzero : item.when_zero);
  }
  std::printf("\n\t［５］　：　検索ファイル名 ：　[ %s ]\n", pattern != nullptr ? pattern : "(null)");
  std::printf("\n\t［６］　：　モード設定画面より抜ける\n");
}

}  // namespace

// Shows the screen until item 6 is chosen.
void settings_screen(char* pattern) {
  const bool pattern_available = pattern != nullptr && pattern[0] != '\0';
  draw_settings(pattern);
  for (;;) {
    set_cursor(0, 12);
    erase_line();
    std::printf("変更したいモードの番号を入力して下さい。");
    rewind_input();
    const int key = read_key(1) & 0xFF;
    if (key >= '1' && key <= '4') {
      int16_t& flag = *flag_items[key - '1'].flag;
      flag = flag == 0 ? 1 : 0;
      draw_settings(pattern);
    } else if (key == '5') {
      if (pattern_available) {
        std::printf("\n検索名を変更して下さい。\n");
        rewind_input();
        std::printf("\033[>5l");
        line_input(pattern, 12);
        std::printf("\033[>5h\n");
      }
      draw_settings(pattern);
    } else if (key == '6') {
      return;
    }
  }
}

}  // namespace tov
