// Reading the viewer table "gload.dat".
#include "datafiles/viewer_table.h"

namespace tov {

void load_viewer_table(const char*, gload_entry*) {}
void parse_viewer_line(const char*, gload_entry*) {}
int next_field(const char*, int pos, char*) { return pos; }

}  // namespace tov
