// The file dialog.
#include "handling/file_dialog.h"

namespace tov {

void file_dialog(const gload_entry*, file_entry*, dest_line*, int16_t, int16_t) {}
void show_destinations(dest_line*) {}

}  // namespace tov
