// The file operations that take a step back, through the DOS file services
// and the Trash: a copy removed, a move copied back home, a file brought
// out of the Trash.
#include "handling/put_back.h"

#include <cstdio>

#include "platform/dos_files.h"
#include "platform/trash.h"

namespace tov {

namespace {

constexpr std::size_t put_back_block = 1024;  // bytes copied at a time, as a copy does
char block[put_back_block];

// Copies every byte of in to out; true when all were read and written.
bool copy_bytes(std::FILE* in, std::FILE* out) {
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, in);
    if (std::ferror(in)) return false;
    if (got == 0) return true;
    if (std::fwrite(block, 1, got, out) < got) return false;
  }
}

// True while the copy of the step is the file that was made.
bool copy_unchanged(const undo_step& step) {
  return step.made_known != 0 && same_file(step.target, &step.made) != 0;
}

// A copy, kept beside its source: removed again.
int16_t take_back_copy(const undo_step& step) {
  if (!copy_unchanged(step)) return put_back_copy_changed;
  return delete_file(step.target) ? put_back_done : put_back_failed;
}

// A move: the copy comes home under the source's name with its bytes and
// times, then the copy goes.
int16_t bring_back_moved(const undo_step& step) {
  if (get_file_attr(step.source) != -1) return put_back_in_the_way;
  if (!copy_unchanged(step)) return put_back_copy_changed;
  std::FILE* in = open_file(step.target, "rb");
  if (in == nullptr) return put_back_failed;
  std::FILE* out = open_file(step.source, "wbx");
  if (out == nullptr) {
    std::fclose(in);
    return get_file_attr(step.source) != -1 ? put_back_in_the_way : put_back_failed;
  }
  const bool whole = copy_bytes(in, out) && keep_file_times(out, in);
  // The bytes read must be those of the copy as it was made: one changed
  // while it was read is not brought home.
  const bool unchanged = copy_unchanged(step);
  std::fclose(in);
  if (!whole || !unchanged) {
    std::fclose(out);  // never committed: no file takes the source's name
    return whole ? put_back_copy_changed : put_back_failed;
  }
  if (close_committed(out) != 0) return put_back_failed;
  file_identity home = {};
  const bool home_known = file_identity_of(step.source, &home) != 0;
  if (copy_unchanged(step) && delete_file(step.target)) return put_back_done;
  // The copy stays in the destination: the file just brought home goes
  // again, so that the files are as they were.
  if (home_known && same_file(step.source, &home)) delete_file(step.source);
  return put_back_failed;
}

// A file in the Trash: brought back out under its name.
int16_t bring_back_trashed(const undo_step& step) {
  if (step.ticket == no_trash_ticket) return put_back_trash_lost;
  switch (restore_file(step.ticket, step.source)) {
    case restore_done: return put_back_done;
    case restore_in_the_way: return put_back_in_the_way;
    case restore_changed: return put_back_trash_changed;
    default: return put_back_failed;
  }
}

}  // namespace

int16_t take_back(const undo_step& step) {
  switch (step.kind) {
    case step_kind::copy: return take_back_copy(step);
    case step_kind::move: return bring_back_moved(step);
    case step_kind::trash: return bring_back_trashed(step);
    case step_kind::remove: return put_back_never;
  }
  return put_back_failed;
}

}  // namespace tov
