// What the native renderer's vsync benchmarks share. They measure what ships: no validation
// layer, as mrv-gpu runs. And each iteration also times the GS's own vsync of the same
// traffic (a GS of its own, fed the same messages), so that the ratio of the two comes from
// the same moments of a machine whose load changes: the counter "per_gs_vsync".
//
// The GS's vsync is its own cost only when nothing of the native vsync is left around it.
// Timed right after one, it ran 1.3 to 1.6 times as long as alone: it found the caches full
// of the native vsync's data, reset the command pools and freed the objects of the frame
// context the native vsync had recorded into (the next wait for the device recycles it),
// and in the live benchmark it shared the cores with the ownership GS's thread still drawing
// the native frame's copy. So each side settles what it leaves inside its own timing (Settle),
// and the GS's timed vsync follows an untimed one of its own, as it does alone.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "native/fx_internal.h"
#include "platform/vulkan/device.h"

namespace vsyncbench {

// Vulkan contexts made after this run without the validation layer.
inline void WithoutValidation() { setenv("GRANITE_VULKAN_NO_VALIDATION", "1", 1); }

// What a vsync leaves to be done later, done now: the ownership GS's thread idle, the GPU
// idle, and the frame context the vsync recorded into recycled.
inline void Settle(Vulkan::Device& device) {
  mrvfx::OwnSync();
  device.next_frame_context();
  device.wait_idle();
}

// Wall seconds of the native vsyncs and of the GS's own, summed over the iterations.
class Pair {
public:
  using Clock = std::chrono::steady_clock;

  template <typename F>
  void Native(F&& f) {
    native_ += Time(f);
  }
  template <typename F>
  void Gs(F&& f) {
    gs_ += Time(f);
  }
  // "per_gs_vsync": native time over the GS's; "gs_ms": the GS's vsync in milliseconds.
  void Report(benchmark::State& state) const {
    if (state.iterations() == 0 || gs_ <= 0) return;
    state.counters["per_gs_vsync"] = native_ / gs_;
    state.counters["gs_ms"] = gs_ * 1e3 / static_cast<double>(state.iterations());
  }

private:
  template <typename F>
  static double Time(F& f) {
    const Clock::time_point t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
  double native_ = 0, gs_ = 0;
};

}  // namespace vsyncbench
