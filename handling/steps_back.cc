// The steps of the run noted, and taken back by U: the record, the files,
// the entry's state, the journal and the messages.
#include "handling/steps_back.h"

#include <cstdio>
#include <cstring>

#include "handling/journal_notes.h"
#include "handling/put_back.h"
#include "handling/undo_record.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/trash.h"

namespace tov {

namespace {

constexpr int16_t nothing_taken_back = -1;
int16_t taken_back = nothing_taken_back;

// Copies a NUL-terminated text into a path field (it fits: it comes from one).
void copy_path(char* field, const char* text) { std::snprintf(field, path_bytes, "%s", text); }

// Says why a step cannot be taken back, and waits for a key.
void say_not_taken_back(int16_t result, const char* name) {
  switch (result) {
    case put_back_in_the_way:
      std::printf("同じ名前のファイルが有るので戻せません。[%s]\n", name);
      break;
    case put_back_copy_changed:
      std::printf("転送先のファイルが変わったので戻せません。[%s]\n", name);
      break;
    case put_back_trash_changed:
    case put_back_trash_lost:
      std::printf("ゴミ箱のファイルが変わったので戻せません。[%s]\n", name);
      break;
    case put_back_never:
      std::printf("ゴミ箱に入れずに削除したので戻せません。[%s]\n", name);
      break;
    default:
      std::printf("ファイルが戻せません。[%s]\n", name);
      break;
  }
  std::printf("なにか押して下さい。\n");
  read_no_echo();
}

// The journal's line of a step taken back.
void note_taken_back(const undo_step& step) {
  switch (step.kind) {
    case step_kind::copy:
      note_in_journal(journal_action::undo_copy, step.target, nullptr, no_trash_ticket);
      break;
    case step_kind::move:
      note_in_journal(journal_action::undo_move, step.target, step.source, no_trash_ticket);
      break;
    case step_kind::trash:
      note_in_journal(journal_action::undo_trash, nullptr, step.source, step.ticket);
      forget_ticket(step.ticket);
      break;
    case step_kind::remove:
      break;
  }
}

}  // namespace

void start_steps_back() {
  clear_steps();
  start_journal_notes();
  taken_back = nothing_taken_back;
}

void note_copy(const file_entry* catalogue, int16_t index, int16_t state_before, const char* source,
               const char* target) {
  undo_step step = {};
  step.kind = catalogue[index].state == state_removed ? step_kind::move : step_kind::copy;
  step.index = index;
  step.state_before = state_before;
  step.ticket = no_trash_ticket;
  step.made_known = file_identity_of(target, &step.made);
  copy_path(step.source, source);
  copy_path(step.target, target);
  push_step(step);
  note_in_journal(step.kind == step_kind::move ? journal_action::move : journal_action::copy, source, target,
                  no_trash_ticket);
}

int16_t delete_command(file_entry* catalogue, int16_t index) {
  file_entry& entry = catalogue[index];
  undo_step step = {};
  step.index = index;
  step.state_before = entry.state;
  step.ticket = no_trash_ticket;
  copy_path(step.source, entry.name);
  if (trash_file(entry.name, &step.ticket)) {
    step.kind = step_kind::trash;
  } else if (delete_file(entry.name)) {
    step.kind = step_kind::remove;
  } else {
    return 0;
  }
  entry.state = state_removed;
  push_step(step);
  if (step.kind == step_kind::trash)
    note_in_journal(journal_action::trash, step.source, nullptr, step.ticket);
  else
    note_in_journal(journal_action::remove, step.source, nullptr, no_trash_ticket);
  return 1;
}

int16_t undo_last_step(file_entry* catalogue) {
  const undo_step* latest = latest_step();
  if (latest == nullptr) {
    std::printf("取り消せる操作がありません。\n");
    std::printf("なにか押して下さい。\n");
    read_no_echo();
    return nothing_taken_back;
  }
  const undo_step step = *latest;
  const int16_t result = take_back(step);
  if (result != put_back_done) {
    // A file deleted for good never comes back, nor one whose place in the
    // Trash is unknown: the next U goes on to the step before it.
    if (result == put_back_never || result == put_back_trash_lost) drop_latest_step();
    say_not_taken_back(result, step.source);
    return nothing_taken_back;
  }
  drop_latest_step();
  catalogue[step.index].state = step.state_before;
  note_taken_back(step);
  taken_back = step.index;
  return step.index;
}

int16_t step_taken_back() {
  const int16_t index = taken_back;
  taken_back = nothing_taken_back;
  return index;
}

}  // namespace tov
