// The file catalogue: built once from the directory search, keeping the
// entries whose extension has a viewer, each with its viewer index as state.
#include "driver/catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/shared_values.h"
#include "platform/dos_files.h"
#include "platform/segments.h"
#include "platform/sjis.h"

namespace tov {

namespace {

// Copies the name of the entry found into a catalogue record.
void store_entry(file_entry* entry, const char* find_buffer, int16_t index) {
  const char* found = find_buffer + find_name_offset;
  size_t length = 0;
  while (length < sizeof entry->name - 1 && found[length] != '\0') ++length;
  std::memcpy(entry->name, found, length);
  entry->name[length] = '\0';
  entry->state = index;
}

// True for a result of viewer_index that names a record.
bool has_viewer(int16_t index) { return index >= 0 && index < viewer_table_records; }

}  // namespace

// Fills the catalogue from the directory search with search_name; ends the
// run when nothing matches at all or more than 1200 files have a viewer.
void build_catalogue(const char* search_name, const gload_entry* table, int16_t viewer_count,
                     file_entry* catalogue) {
  char find_buffer[find_buffer_size] = {};
  set_find_buffer(data_segment_value(), find_buffer);
  if (find_first(search_name) == 0) {
    std::printf("ファイルが見つかりません\n");
    std::exit(1);
  }
  file_count = 0;
  int16_t index = viewer_index(table, find_buffer + find_name_offset, viewer_count);
  if (has_viewer(index)) {
    store_entry(&catalogue[0], find_buffer, index);
    file_count = 1;
  }
  while (find_next() != 0) {
    index = viewer_index(table, find_buffer + find_name_offset, viewer_count);
    if (!has_viewer(index)) continue;
    if (file_count >= catalogue_limit) {
      std::printf("ファイルが多すぎます [MAX 1200]\n");
      std::exit(1);
    }
    store_entry(&catalogue[file_count], find_buffer, index);
    ++file_count;
  }
}

// Index of the first record whose type equals the name's extension, or 99.
int16_t viewer_index(const gload_entry* table, const char* name, int16_t viewer_count) {
  char extension[name_bytes];
  if (!extension_of(name, extension)) return no_viewer;
  for (int16_t k = 0; k < viewer_count; ++k)
    if (sjis_same_ignoring_case(extension, table[k].type)) return k;
  return no_viewer;
}

// The text after the name's first "." (at most 13 bytes kept); false when
// the name has no ".".
bool extension_of(const char* name, char* out) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) {
    out[0] = '\0';
    return false;
  }
  std::snprintf(out, name_bytes, "%s", dot + 1);
  return true;
}

}  // namespace tov
