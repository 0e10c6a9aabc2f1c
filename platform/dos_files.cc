// DOS file services.
#include "platform/dos_files.h"

namespace tov {

int16_t get_file_attr(const char*) { return -1; }
int16_t set_file_attr(const char*, int16_t) { return 0; }
int16_t delete_file(const char*) { return 0; }
int16_t make_directory(const char*) { return 3; }
void set_find_buffer(uint16_t, char*) {}
int16_t find_first(const char*) { return 0; }
int16_t find_next() { return 0; }
std::FILE* open_file(const char*, const char*) { return nullptr; }
int16_t close_committed(std::FILE*) { return 1; }
std::FILE* open_rewrite(const char*) { return nullptr; }
int16_t finish_rewrite(std::FILE*) { return 1; }

}  // namespace tov
