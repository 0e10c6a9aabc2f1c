// The loader's worker threads: started early (while the file is read) and
// only as many as the jobs need, and kept waiting between the loader's
// parallel jobs, so that a job does not wait for threads to be made.
#pragma once

#include <functional>

namespace tov::loader {

// The most threads that take part in a job, the calling thread included.
inline constexpr int max_workers = 16;

// Starts workers until wanted threads take part in a job, the calling
// thread counted, but no more than the processors this process may use
// (its affinity mask and CPU quota) and max_workers; each is started once
// and kept. Returns how many take part in a job now, at least 1 (fewer
// when the system gives no more threads).
int start_workers(int wanted = max_workers);

// Runs work(i) for i in 0..count-1 and returns when all have returned:
// work(0) on the calling thread, the parts spread over the workers started
// (thread t runs parts t, t + threads, ...), so that a job cut into a fixed
// number of parts computes the same on any number of processors. Parts
// that wait on each other need count at most what start_workers returned,
// so that all run at once.
void run_on_workers(int count, const std::function<void(int)>& work);

}  // namespace tov::loader
