// Destination pages: files "CPDIR.P?" of up to 20 directory lines, loading,
// switching, saving, and the creation of the directories they name.
#pragma once

#include <cstdint>

namespace tov {

inline constexpr int dest_page_lines = 20;
inline constexpr int dest_line_bytes = 81;
inline constexpr int dest_page_bytes = 1700;

// One destination line: a directory path of at most 80 characters.
using dest_line = char[dest_line_bytes];

// Loads base_dir + name into page. Returns 0 when loaded (dest_count and
// dest_name describe the new page), 1 when not (nothing changed).
int load_page(const char* name, dest_line* page);

// Prints "make dir [%s]\n" for every line and creates its directories.
void make_page_dirs(dest_line* page);

// Creates the directories along one destination path.
void make_path(const char* path);

// The file dialog's P command: the character after the P at pos selects the
// page; E or e opens the page editor. Returns 0, or 1 when the load failed.
int switch_page(const char* command, int pos, dest_line* page);

// Writes the page to base_dir + dest_name; ends the run (exit code 1) when
// the file cannot be written.
void save_page(dest_line* page);

}  // namespace tov
