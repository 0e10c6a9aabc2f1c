// Switching the destination page from the file dialog: the page file named
// by the character after the P is loaded and its directories made, or the
// page editor opened.
#include "handling/page_switch.h"

#include <cstdio>

#include "datafiles/dest_pages.h"
#include "platform/keyboard.h"
#include "screens/page_editor.h"
#include "shared/shared_values.h"

namespace tov {

int switch_page(const char* command, int pos, dest_line* page) {
  const char which = command[pos] != '\0' ? command[pos + 1] : '\0';
  if (which == 'E' || which == 'e') {
    // With no page loaded (graphic mode since the start) the editor would
    // have no file to save to, and leaving it would end the run with the
    // lines typed lost: it is not opened.
    if (dest_name[0] == '\0') {
      std::printf("ページが読み込まれていません。Ｐ？でページを読み込んでから編集して下さい。\n");
      std::printf("なにか押して下さい。\n");
      read_no_echo();
      return 1;
    }
    page_editor(page);
    return 0;
  }
  char name[sizeof dest_name] = "CPDIR.P";  // "CPDIR.P" alone when the P ends the text
  if (which != '\0') std::snprintf(name, sizeof name, "CPDIR.P%c", which);
  if (load_page(name, page) != 0) return 1;
  make_page_dirs(page);
  return 0;
}

}  // namespace tov
