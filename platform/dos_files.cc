// DOS file services: one INT 21h call each through the shared register
// blocks, and the streams of DOS paths.
#include "platform/dos_files.h"

#include "machine/interrupts_and_ports.h"
#include "machine/dos/dos_streams.h"
#include "machine/dos/file_times.h"
#include "platform/register_blocks.h"

namespace tov {

int16_t get_file_attr(const char* path) {
  // segregs is shared by the calls here, and set_find_buffer leaves its own segment in DS, so the
  // segments are read afresh before the path goes in.
  machine::segread(&segregs);
  inregs.h.ah = 0x43;
  inregs.h.al = 0;
  machine::intdosx(&inregs, &outregs, &segregs, path);
  // DOS signals failure in the carry flag; CX holds the attributes only when it is clear.
  return outregs.x.cflag ? -1 : static_cast<int16_t>(outregs.x.cx);
}

// The whole word is replaced, so to change one bit start from get_file_attr's value: 0x21 less
// read-only is 0x20.
int16_t set_file_attr(const char* path, int16_t attributes) {
  machine::segread(&segregs);
  inregs.h.ah = 0x43;
  inregs.h.al = 1;
  inregs.x.cx = static_cast<uint16_t>(attributes);
  machine::intdosx(&inregs, &outregs, &segregs, path);
  return outregs.x.cflag ? 0 : 1;
}

int16_t delete_file(const char* path) {
  machine::segread(&segregs);
  inregs.h.ah = 0x41;
  machine::intdosx(&inregs, &outregs, &segregs, path);
  return outregs.x.cflag ? 0 : 1;
}

int16_t make_directory(const char* path) {
  machine::segread(&segregs);
  inregs.h.ah = 0x39;
  machine::intdosx(&inregs, &outregs, &segregs, path);
  // On failure AX holds the error code, so success is 0 here, unlike delete_file's 1.
  return outregs.x.cflag ? static_cast<int16_t>(outregs.x.ax) : 0;
}

void set_find_buffer(uint16_t segment, char* buffer) {
  // No segread here, as it would overwrite the caller's segment. Function 1Ah reports no failure,
  // so carry is not tested.
  segregs.ds = segment;
  inregs.h.ah = 0x1A;
  machine::intdosx(&inregs, &outregs, &segregs, buffer);
}

int16_t find_first(const char* pattern) {
  machine::segread(&segregs);
  inregs.h.ah = 0x4E;
  // Hidden 0x02, system 0x04 and directory 0x10, found besides ordinary files.
  inregs.x.cx = 0x16;
  machine::intdosx(&inregs, &outregs, &segregs, pattern);
  return outregs.x.cflag ? 0 : 1;
}

int16_t find_next() {
  machine::segread(&segregs);
  inregs.h.ah = 0x4F;
  // No pattern is passed: DOS continues from the state find_first left in the find buffer, which
  // must stay intact between calls.
  machine::intdosx(&inregs, &outregs, &segregs, nullptr);
  return outregs.x.cflag ? 0 : 1;
}

std::FILE* open_file(const char* path, const char* mode) { return machine::open_dos_file(path, mode); }

int16_t refused_line(std::FILE* file) {
  const long line = machine::text_refused_line(file);
  return static_cast<int16_t>(line > 32767 ? 32767 : line);
}

int16_t close_committed(std::FILE* file) { return static_cast<int16_t>(machine::close_committed(file)); }

int16_t opened_identity(std::FILE* file, file_identity* identity) {
  return machine::identity_of_stream(file, identity) ? 1 : 0;
}

int16_t same_file(const char* path, const file_identity* identity) {
  // A null identity gives 0 before it is dereferenced.
  return identity && machine::still_same_file(path, *identity) ? 1 : 0;
}

int16_t file_identity_of(const char* path, file_identity* identity) {
  return identity && machine::identity_of_file(path, identity) ? 1 : 0;
}

int16_t keep_file_times(std::FILE* target, std::FILE* source) {
  // The machine's 0 for success becomes 1; close_committed and finish_rewrite keep 0.
  return machine::keep_times(target, source) == 0 ? 1 : 0;
}

std::FILE* open_rewrite(const char* path) { return machine::open_rewrite(path); }

int16_t finish_rewrite(std::FILE* file) { return static_cast<int16_t>(machine::finish_rewrite(file)); }

}  // namespace tov
