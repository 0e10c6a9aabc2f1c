// The undo record: a ring of fixed steps, allocated once with the program.
#include "handling/undo_record.h"

#include "platform/trash.h"

namespace tov {

namespace {

undo_step steps[undo_steps];
int first_step = 0;  // the oldest step's place in the ring
int step_count = 0;  // steps held

}  // namespace

void push_step(const undo_step& step) {
  if (step_count == undo_steps) {
    const undo_step& oldest = steps[first_step];
    if (oldest.kind == step_kind::trash) forget_ticket(oldest.ticket);
    first_step = (first_step + 1) % undo_steps;
    --step_count;
  }
  steps[(first_step + step_count) % undo_steps] = step;
  ++step_count;
}

const undo_step* latest_step() {
  return step_count == 0 ? nullptr : &steps[(first_step + step_count - 1) % undo_steps];
}

void drop_latest_step() {
  if (step_count > 0) --step_count;
}

void clear_steps() {
  first_step = 0;
  step_count = 0;
}

}  // namespace tov
