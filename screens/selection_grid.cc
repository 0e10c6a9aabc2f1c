// The selection grid.
#include "screens/selection_grid.h"

#include "driver/run.h"

namespace tov {

// Exits the process with code 0 through end_run, so control does not come back to the caller.
void selection_grid(const gload_entry*, file_entry*, dest_line*) { end_run(); }
void paint_page(const file_entry*, int16_t) {}
void paint_cell(const file_entry*, int16_t, int16_t, int16_t, int16_t, int16_t) {}

}  // namespace tov
