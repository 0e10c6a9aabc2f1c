// The destination page editor: add, remove, change and exchange lines of the
// current page, which is saved when the editor is left.
#pragma once

#include "shared/dest_line.h"

namespace tov {

// Returns 0 after the page was saved.
int page_editor(dest_line* page);

// Reads a directory name into buffer (at least 77 bytes). Returns 0 when the
// name was accepted, 1 when it was refused (message shown, key pressed).
int read_dir_name(char* buffer);

}  // namespace tov
