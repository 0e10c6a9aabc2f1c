// The journal's lines of the steps, with the message said once a run.
#include "handling/journal_notes.h"

#include <cstdio>

#include "platform/keyboard.h"

namespace tov {

namespace {

bool journal_failure_said = false;

}  // namespace

void note_in_journal(journal_action action, const char* from, const char* to, int16_t ticket) {
  if (journal_step(action, from, to, ticket) || journal_failure_said) return;
  journal_failure_said = true;
  std::printf("ジャーナルに書き込めません！記録せずに続けます。\n");
  std::printf("なにか押して下さい。\n");
  read_no_echo();
}

void start_journal_notes() { journal_failure_said = false; }

}  // namespace tov
