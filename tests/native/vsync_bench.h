// What the native renderer's vsync benchmarks share. They measure what ships: no validation
// layer, as mrv-gpu runs. And each iteration also times the GS's own vsync of the same
// traffic (a GS of its own, fed the same messages), so that the ratio of the two comes from
// the same moments of a machine whose load changes: the counter "per_gs_vsync".
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace vsyncbench {

// Vulkan contexts made after this run without the validation layer.
inline void WithoutValidation() { setenv("GRANITE_VULKAN_NO_VALIDATION", "1", 1); }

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
