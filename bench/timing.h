// Timing helpers of the benchmark programs: how long a call takes, and the
// median and the fastest of repeated times.
#pragma once

#include <chrono>
#include <vector>

namespace tov::bench {

// Milliseconds that f takes.
template <typename F>
double time_ms(F f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median of a set of times (0 for none).
double median(std::vector<double> v);

// The fastest of a set of times (0 for none).
double fastest(const std::vector<double>& v);

}  // namespace tov::bench
