// The destination page editor.
#include "screens/page_editor.h"

namespace tov {

int page_editor(dest_line*) { return 0; }
int read_dir_name(char*) { return 1; }

}  // namespace tov
