/*
 * Runs upscale jobs on two detached worker threads that share one mutex-guarded queue, and keeps a
 * process-wide count of the bytes that live jobs reserve. StartUpscale checks that count against
 * kUpscaleBytesLimit, builds the job (its constructor adds its bytes), queues a shared pointer and
 * wakes one worker. The worker pops the job and calls Run, which skips or aborts on the stop flag
 * and then publishes done. The bytes are given back only in the destructor, once both the caller's
 * and the worker's pointers are gone.
 */
#include "ui/upscale_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ui/upscale.h"

namespace mrvui {
namespace {

constexpr int kWorkers = 2;

std::atomic<uint64_t> g_bytes{0};

struct Pool {
  std::mutex mutex;
  std::condition_variable work;
  std::deque<std::shared_ptr<UpscaleJob>> queue;
};

void Worker(Pool* pool) {
  for (;;) {
    std::shared_ptr<UpscaleJob> job;
    {
      std::unique_lock lock(pool->mutex);
      pool->work.wait(lock, [&] { return !pool->queue.empty(); });
      job = std::move(pool->queue.front());
      pool->queue.pop_front();
    }
    // Run happens outside the lock, so the other worker can take the next job meanwhile.
    job->Run();
  }
}

Pool& ThePool() {
  static Pool* pool = [] {
    auto* p = new Pool();  // lives, with its threads, until the process ends
    for (int i = 0; i < kWorkers; ++i) std::thread(Worker, p).detach();
    return p;
  }();
  return *pool;
}

}  // namespace

UpscaleJob::UpscaleJob(std::vector<uint32_t> pixels, uint32_t width, uint32_t height, uint32_t factor, bool opaque)
    : in_(std::move(pixels)), width_(width), height_(height), factor_(factor), opaque_(opaque),
      bytes_(Bytes(width, height, factor)) {
  g_bytes.fetch_add(bytes_, std::memory_order_relaxed);
}

UpscaleJob::~UpscaleJob() { g_bytes.fetch_sub(bytes_, std::memory_order_relaxed); }

uint64_t UpscaleJob::Bytes(uint32_t width, uint32_t height, uint32_t factor) {
  // The input plus a result factor squared times larger: 1024 x 1024 at factor 4 gives 4 MiB x 17
  // = 68 MiB.
  return uint64_t{width} * height * 4 * (1 + uint64_t{factor} * factor);
}

void UpscaleJob::Run() {
  if (!stop_.load(std::memory_order_relaxed)) {
    out_ = Upscale(in_.data(), width_, height_, factor_, opaque_, &stop_);
  }
  in_ = {};
  // Release pairs with the acquire in Done, so a reader that sees true also sees the finished
  // out_.
  done_.store(true, std::memory_order_release);
}

std::shared_ptr<UpscaleJob> StartUpscale(std::vector<uint32_t> pixels, uint32_t width, uint32_t height,
                                         uint32_t factor, bool opaque) {
  if (g_bytes.load(std::memory_order_relaxed) + UpscaleJob::Bytes(width, height, factor) > kUpscaleBytesLimit) {
    return nullptr;
  }
  auto job = std::make_shared<UpscaleJob>(std::move(pixels), width, height, factor, opaque);
  Pool& pool = ThePool();
  {
    std::lock_guard lock(pool.mutex);
    pool.queue.push_back(job);
  }
  pool.work.notify_one();
  return job;
}

uint64_t UpscaleBytesInUse() { return g_bytes.load(std::memory_order_relaxed); }

}  // namespace mrvui
