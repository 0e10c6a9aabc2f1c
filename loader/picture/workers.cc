// Worker threads waiting on one condition for the next job.
#include "loader/picture/workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "machine/system/processors.h"

namespace tov::loader {

namespace {

// The job the workers are given and how far it has got. Kept for the
// program's life: the workers wait on it until the program ends.
struct pool {
  std::mutex lock;
  std::condition_variable job_given, job_done;
  unsigned long generation = 0;  // counts the jobs given
  int count = 0;                 // parts of the job
  int threads = 0;               // threads taking part in it, the caller included
  int running = 0;               // workers not yet done with their parts
  const std::function<void(int)>* work = nullptr;
  int workers = 1;               // taking part, the caller included
  int usable = 1;                // the most that may: the processors this process may use
  bool refused = false;          // the system gave no more threads
};

pool* workers_pool = nullptr;

// A worker's life: in every job after the one numbered seen that thread
// number thread takes part in, the parts thread, thread + threads, ...
void serve(pool* p, int thread, unsigned long seen) {
  std::unique_lock<std::mutex> hold(p->lock);
  for (;;) {
    p->job_given.wait(hold, [&] { return p->generation != seen; });
    seen = p->generation;
    if (thread >= p->threads) continue;
    const std::function<void(int)>* work = p->work;
    const int count = p->count, threads = p->threads;
    hold.unlock();
    for (int part = thread; part < count; part += threads) (*work)(part);
    hold.lock();
    if (--p->running == 0) p->job_done.notify_one();
  }
}

}  // namespace

int start_workers(int wanted) {
  if (!workers_pool) {
    workers_pool = new pool;
    workers_pool->usable = std::clamp(machine::usable_processors(), 1, max_workers);
  }
  pool* p = workers_pool;
  // No job runs now: the jobs are given by this thread, which is here.
  const int goal = std::clamp(wanted, 1, p->usable);
  while (p->workers < goal && !p->refused) {
    try {
      std::thread(serve, p, p->workers, p->generation).detach();
    } catch (const std::system_error&) {
      p->refused = true;
      break;
    }
    ++p->workers;
  }
  return p->workers;
}

void run_on_workers(int count, const std::function<void(int)>& work) {
  pool* p = workers_pool;
  const int threads = std::min(count, p ? p->workers : 1);
  if (threads > 1) {
    std::lock_guard<std::mutex> hold(p->lock);
    p->work = &work;
    p->count = count;
    p->threads = threads;
    p->running = threads - 1;
    ++p->generation;
    p->job_given.notify_all();
  }
  for (int part = 0; part < count; part += std::max(threads, 1)) work(part);
  if (threads > 1) {
    std::unique_lock<std::mutex> hold(p->lock);
    p->job_done.wait(hold, [&] { return p->running == 0; });
  }
}

}  // namespace tov::loader
