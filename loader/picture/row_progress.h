// Rows handed from one thread of a decoder to the next: how many rows the
// one before has done, for the next to wait on. A waiting thread is woken
// when a batch of rows is done, not for every row, so that waking it costs
// little.
#pragma once

#include <atomic>

namespace tov::loader {

// Rows a waiting thread is woken for.
inline constexpr int progress_batch_rows = 8;

class row_progress {
 public:
  // Records count rows done (or -1: the thread gave up); wakes the waiting
  // thread at the end of a batch, and when last says no more rows follow.
  void done(int count, bool last) {
    rows_.store(count, std::memory_order_release);
    if (count < 0 || last || count % progress_batch_rows == 0) rows_.notify_all();
  }

  // Waits until at least count rows are done; false when the thread gave
  // up first.
  bool wait_for(int count) {
    int now = rows_.load(std::memory_order_acquire);
    while (now >= 0 && now < count) {
      rows_.wait(now, std::memory_order_acquire);
      now = rows_.load(std::memory_order_acquire);
    }
    return now >= 0;
  }

  int rows() const { return rows_.load(std::memory_order_acquire); }

 private:
  std::atomic<int> rows_{0};
};

}  // namespace tov::loader
