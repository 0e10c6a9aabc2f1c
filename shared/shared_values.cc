// Definitions of the values shared by the run; all start at 0 or empty.
#include "shared/shared_values.h"

namespace tov {

char base_dir[path_bytes];
char search_name[name_bytes];
int16_t viewer_count;
int16_t file_count;
int16_t dest_count;
char dest_name[name_bytes];

int16_t stop_check;
int16_t delete_after_copy;
int16_t graphic_mode;
int16_t select_mode;

}  // namespace tov
