// Test helper: the processors this test process may use, and its affinity
// mask narrowed for a while (children started meanwhile inherit it).
#pragma once

#include <sched.h>

#include <vector>

namespace tov::testing {

// The processors of this process's affinity mask, in the order numbered.
std::vector<int> allowed_processors();

// Restricts this process to the given processors until the end of the
// scope, then gives it back its mask.
class pinned {
 public:
  explicit pinned(const std::vector<int>& cpus);
  ~pinned();
  pinned(const pinned&) = delete;
  pinned& operator=(const pinned&) = delete;

 private:
  cpu_set_t saved_;
};

}  // namespace tov::testing
