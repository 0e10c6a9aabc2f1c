// Destination pages: loading, switching, saving, making directories.
#include "datafiles/dest_pages.h"

namespace tov {

int load_page(const char*, dest_line*) { return 1; }
void make_page_dirs(dest_line*) {}
void make_path(const char*) {}
int switch_page(const char*, int, dest_line*) { return 1; }
void save_page(dest_line*) {}

}  // namespace tov
