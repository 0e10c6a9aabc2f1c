// The file dialog: what the system does with one catalogued file.
#pragma once

#include <cstdint>

#include "shared/dest_line.h"
#include "shared/file_entry.h"
#include "shared/gload_entry.h"

namespace tov {

// Shows the file, asks for a destination and copies it, or carries out a
// command. Returns when the file has been dealt with; does not return when
// the run ends.
void file_dialog(const gload_entry* table, file_entry* catalogue, dest_line* page,
                 int16_t index, int16_t state);

// The destination list: title bar, header, and the numbered lines.
void show_destinations(dest_line* page);

}  // namespace tov
