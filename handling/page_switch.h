// The file dialog's P command: another destination page, or the page editor.
#pragma once

#include "shared/dest_line.h"

namespace tov {

// The character after the P at pos selects the page; E or e opens the page
// editor, when a page is loaded (else a message waits for a key). Returns
// 0, or 1 when the load failed or the editor was not opened.
int switch_page(const char* command, int pos, dest_line* page);

}  // namespace tov
