// Holding every signal back from the calling thread for a while: threads
// started meanwhile (by a library) inherit the mask, so the signals of the
// run (stop, continue, resize) always reach the main thread, whose key wait
// they must interrupt.
#pragma once

namespace tov::machine {

// Holds every signal back from the calling thread while it lives.
class all_signals_held {
 public:
  all_signals_held();
  ~all_signals_held();
  all_signals_held(const all_signals_held&) = delete;
  all_signals_held& operator=(const all_signals_held&) = delete;

 private:
  unsigned long saved_[128 / sizeof(unsigned long)];  // the mask before, as sigset_t
};

}  // namespace tov::machine
