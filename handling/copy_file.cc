// Copying a file to a destination without ever replacing an existing file,
// and removing the source once its copy is complete on disk and only while
// its name still holds the file that was copied.
#include "handling/copy_file.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "shared/shared_values.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"

namespace tov {

namespace {

constexpr std::size_t copy_block = 1024;  // size of the copy buffer and of each block

// Progress mark printed for every block read: the half-width full stop A1h.
constexpr const char* block_mark = "｡";

// Closes a file on a path that gives up on it; nothing is left to report.
void close_quietly(std::FILE* file) { std::fclose(file); }

// The source of the last copy that succeeded, as it was when the copy
// opened it; the removal after the copy checks it again.
file_identity copied_source = {};
bool copied_source_known = false;

// Prints that the source cannot be deleted and waits for a key.
void report_undeletable(bool wait) {
  std::printf("ファイルの削除が出来ません\n");
  if (wait) read_no_echo();
}

}  // namespace

// Copies source to target in blocks of 1024 bytes. The target is created
// exclusively, so an existing file of that name, whatever its permissions,
// is never opened for writing. The copy counts as done only when the target
// has been flushed to disk and closed without error; until then no file has
// the target's name.
int16_t fl_copy(const char* source, const char* target) {
  std::printf("[ %s ] >>> [ %s ] ", source, target);
  copied_source_known = false;

  std::unique_ptr<char[]> buffer(new (std::nothrow) char[copy_block]);
  if (!buffer) {
    std::printf("メモリーがありません  (rwbuf) \n");
    std::exit(1);
  }

  // A directory, FIFO or device does not open as a file: it cannot be read.
  std::FILE* in = open_file(source, "rb");
  file_identity opened = {};
  if (in == nullptr || opened_identity(in, &opened) == 0) {
    if (in != nullptr) close_quietly(in);
    std::printf("\nファイルが読み込めません！ [File 01]\n");
    return copy_failed;
  }

  std::FILE* out = open_file(target, "wbx");
  if (out == nullptr) {
    close_quietly(in);
    // The exclusive creation failed: when a file of that name exists, it is
    // the case of an existing target, and it stays untouched. A directory
    // opens as no file (the rename prompt's empty name makes the target the
    // destination directory itself): it cannot be written.
    const int16_t attributes = get_file_attr(target);
    if (attributes != -1 && (attributes & attr_directory) == 0) return copy_target_exists;
    std::printf("\nファイルが書き込めません！ [File 02]\n");
    return copy_failed;
  }

  for (;;) {
    std::size_t got = std::fread(buffer.get(), 1, copy_block, in);
    if (std::ferror(in)) {
      std::printf("\n読込に失敗しました。 [fl_copy]\n");
      close_quietly(in);
      close_quietly(out);
      return copy_failed;
    }
    if (got == 0) break;
    std::size_t put = std::fwrite(buffer.get(), 1, got, out);
    std::printf("%s", block_mark);
    if (put < got) {
      std::printf("\n書込に失敗しました。 [fl_copy]\n");
      close_quietly(in);
      close_quietly(out);
      return copy_failed;
    }
  }

  // A copy that is to be a move keeps the source's times, as mv does: the
  // source, and with it the only record of its date, will be gone. They are
  // set on the open target, every byte written first, before it takes its
  // name.
  if (delete_after_copy == 1) {
    const char* failure = nullptr;
    if (std::fflush(out) != 0)
      failure = "\n書込に失敗しました。 [fl_copy]\n";
    else if (!keep_file_times(out, in))
      failure = "\nファイルの日付が保てません！ [fl_copy]\n";
    if (failure != nullptr) {
      std::printf("%s", failure);
      close_quietly(in);
      close_quietly(out);
      return copy_failed;
    }
  }

  // The target is flushed, synced and closed before the line is ended, so
  // that a failure shows on its own line like every other copy failure.
  int16_t committed = close_committed(out);
  close_quietly(in);
  if (committed != 0) {
    std::printf("\n書込に失敗しました。 [fl_copy]\n");
    return copy_failed;
  }
  std::printf("\n");
  copied_source = opened;
  copied_source_known = true;
  return copy_done;
}

// Removes the source when delete_after_copy is exactly 1. A read-only source
// has its attributes cleared and is deleted again; the entry is marked
// removed only when the source is gone. A source that is no longer the file
// that was copied (replaced, changed or gone since the copy opened it) is
// kept, and the user is told and asked for a key.
void remove_source(const char* source, file_entry* catalogue, int16_t index) {
  if (delete_after_copy != 1) return;
  const bool unchanged = copied_source_known && same_file(source, &copied_source) != 0;
  copied_source_known = false;
  if (!unchanged) {
    std::printf("転送中に元のファイルが変わりました。元のファイルは消さずに残します。\n");
    std::printf("なにか押して下さい。\n");
    read_no_echo();
    return;
  }
  if (delete_file(source)) {
    catalogue[index].state = state_removed;
    return;
  }
  int16_t attributes = get_file_attr(source);
  if (attributes != -1 && (attributes & attr_read_only) == 0) {
    report_undeletable(false);
    return;
  }
  if (!set_file_attr(source, 0)) {
    report_undeletable(true);
    return;
  }
  if (delete_file(source)) {
    catalogue[index].state = state_removed;
    return;
  }
  report_undeletable(true);
}

}  // namespace tov
