// The art's upscales run on a small fixed pool of worker threads, never on the main thread
// and never one thread per picture. A job owns a copy of its pixels; the main thread polls
// it without waiting and may drop it at any time (a running job then stops early).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace mrvui {

class UpscaleJob {
 public:
  UpscaleJob(std::vector<uint32_t> pixels, uint32_t width, uint32_t height, uint32_t factor, bool opaque);
  ~UpscaleJob();
  UpscaleJob(const UpscaleJob&) = delete;
  UpscaleJob& operator=(const UpscaleJob&) = delete;

  // True once the result is there (also after Cancel, with an empty result).
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // The upscaled pixels, (width x factor) x (height x factor); read only after Done.
  const std::vector<uint32_t>& Result() const { return out_; }
  // The job is no longer wanted: a waiting job is skipped, a running one stops early.
  void Cancel() { stop_.store(true, std::memory_order_relaxed); }

  // Bytes a job of this size holds at most (its input and its result).
  static uint64_t Bytes(uint32_t width, uint32_t height, uint32_t factor);
  void Run();

 private:
  std::vector<uint32_t> in_, out_;
  uint32_t width_, height_, factor_;
  bool opaque_;
  uint64_t bytes_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
};

// Every job alive (queued, running, or finished but not yet dropped) counts its bytes
// against this bound (128 MiB: the largest image, 1 Mpixel 4x, takes 68 MiB); a job that
// would pass it is not started.
constexpr uint64_t kUpscaleBytesLimit = uint64_t{128} << 20;

// Queues an upscale; null (nothing queued) when it would pass the memory bound.
std::shared_ptr<UpscaleJob> StartUpscale(std::vector<uint32_t> pixels, uint32_t width, uint32_t height,
                                         uint32_t factor, bool opaque);

// Bytes held by the jobs alive now.
uint64_t UpscaleBytesInUse();

}  // namespace mrvui
