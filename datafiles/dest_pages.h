// Destination pages: files "CPDIR.P?" of up to 20 directory lines, loading,
// saving, and the creation of the directories they name.
#pragma once

#include "shared/dest_line.h"

namespace tov {

// Loads base_dir + name into page. Returns 0 when loaded (dest_count and
// dest_name describe the new page), 1 when not (nothing changed).
int load_page(const char* name, dest_line* page);

// Prints "make dir [%s]\n" for every line and creates its directories.
void make_page_dirs(dest_line* page);

// Creates the directories along one destination path.
void make_path(const char* path);

// Writes the page to base_dir + dest_name; ends the run (exit code 1) when
// the file cannot be written.
void save_page(dest_line* page);

}  // namespace tov
