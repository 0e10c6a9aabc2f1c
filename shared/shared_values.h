// The values shared by the whole run: the data directory, the search
// pattern, the counts that go with the run-long buffers, the current page's
// name and the four mode flags.
#pragma once

#include <cstdint>

namespace tov {

inline constexpr double version_number = 3.0;  // printed with "%4.2f"

// A path field: 81 characters and the terminating NUL. base_dir, every
// data-file path (base_dir followed by the file's name) and the file
// dialog's typed line, source name and target path are path fields.
inline constexpr int path_bytes = 82;

// A name field: an 8.3 name or pattern of at most 12 characters, the NUL
// and one byte to spare. The catalogue's names, the search pattern and the
// current page's name are name fields.
inline constexpr int name_bytes = 14;

// Data files are read in pieces of at most 80 characters; a destination
// line and the viewer's path hold one piece.
inline constexpr int piece_chars = 80;

extern char base_dir[path_bytes];  // data directory, ends with a separator, at most 70 characters
extern char search_name[name_bytes];  // search pattern, "*.*" at every start, at most 12 characters
extern int16_t viewer_count;   // records in the viewer table, 0..20
extern int16_t file_count;     // entries in the catalogue, 0..1200
extern int16_t dest_count;     // lines of the current destination page, 0..20
extern char dest_name[name_bytes];    // file name of the current page, empty until one is loaded

extern int16_t stop_check;         // 0: wait for a key after each view
extern int16_t delete_after_copy;  // 1: remove the source after a copy
extern int16_t graphic_mode;       // nonzero: view only
extern int16_t select_mode;        // nonzero: pick files on the grid

}  // namespace tov
