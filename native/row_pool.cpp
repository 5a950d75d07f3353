// The row pool behind ParallelRows: the caller and three detached workers take runs of
// rows, one after another, until none is left. A run is small (about a sixteenth of the
// rows), so that a worker the scheduler is slow to wake costs the call little: the others
// take its share, and the caller waits only for runs already taken.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "native/mrvnative.h"

namespace mrvnative {
namespace {

constexpr uint32_t kMinParallelRows = 64;
constexpr uint32_t kWorkers = 3;
constexpr uint32_t kRunsPerThread = 4;
constexpr uint32_t kMinRunRows = 8;

// The call being served; rows 0 when there is none.
struct RowPool {
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable done;
  RowFunction fn = nullptr;
  void* ctx = nullptr;
  uint32_t rows = 0;
  uint32_t run = 0;       // rows a run
  uint32_t next = 0;      // the first row not yet taken
  uint32_t running = 0;   // runs taken and not yet finished
};

// Set while this thread runs a row function: a nested call runs inline, since the pool's
// threads are all taken by the outer call.
thread_local bool t_in_rows = false;

// Takes the next run of the call (under the pool's lock); false when every row is taken.
bool Take(RowPool& pool, uint32_t* first, uint32_t* end) {
  if (pool.next >= pool.rows) return false;
  *first = pool.next;
  *end = std::min(pool.rows, pool.next + pool.run);
  pool.next = *end;
  pool.running += 1;
  return true;
}

// Runs runs of the call until none is left; called and returns with the lock held.
void RunRuns(RowPool& pool, std::unique_lock<std::mutex>& lock) {
  uint32_t first, end;
  while (Take(pool, &first, &end)) {
    const RowFunction fn = pool.fn;
    void* const ctx = pool.ctx;
    lock.unlock();
    t_in_rows = true;
    fn(ctx, first, end);
    t_in_rows = false;
    lock.lock();
    if (--pool.running == 0 && pool.next >= pool.rows) pool.done.notify_all();
  }
}

void Worker(RowPool* pool) {
  std::unique_lock lock(pool->mutex);
  for (;;) {
    pool->work.wait(lock, [&] { return pool->next < pool->rows; });
    RunRuns(*pool, lock);
  }
}

RowPool& Pool() {
  static RowPool* pool = [] {
    auto* p = new RowPool();  // lives, with its threads, until the process ends
    for (uint32_t i = 0; i < kWorkers; ++i) std::thread(Worker, p).detach();
    return p;
  }();
  return *pool;
}

}  // namespace

void ParallelRowsCall(uint32_t rows, RowFunction fn, void* ctx) {
  if (rows < kMinParallelRows || t_in_rows) {
    fn(ctx, 0, rows);
    return;
  }
  static std::mutex busy;  // one call in the pool at a time
  RowPool& pool = Pool();
  std::lock_guard serial(busy);
  std::unique_lock lock(pool.mutex);
  pool.fn = fn;
  pool.ctx = ctx;
  pool.rows = rows;
  pool.run = std::max(kMinRunRows, (rows + (kWorkers + 1) * kRunsPerThread - 1) / ((kWorkers + 1) * kRunsPerThread));
  pool.next = 0;
  pool.running = 0;
  pool.work.notify_all();
  RunRuns(pool, lock);
  pool.done.wait(lock, [&] { return pool.running == 0; });
  // A worker that wakes from here on finds nothing to take.
  pool.rows = 0;
  pool.next = 0;
}

}  // namespace mrvnative
