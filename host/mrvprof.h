// Stage profiler: a cheap wall-clock profiler of the native renderer's work, switched on by
// debug.gpu_prof. Stages are timed with the processor's time-stamp counter; a summary line
// is printed every 600 vsyncs. The host reads the switch and the tick factor for its own
// "slow message" and "slow vsync" lines. Main thread only, no locks.
#pragma once
#include <cstdint>
#include <x86intrin.h>

namespace mrvprof {

constexpr int kStages = 17;
enum Stage : int {
  kGifParse, kGifFx, kGifMain, kGifOwn, kOwnWait, kBatch, kTexDecode, kBatchSkin, kBatchSnap,
  kSnapshot, kFxVsync, kLiveWait, kLiveDecode, kOwnRead, kLiveRecord, kLiveSubmit, kOther,
};
// Stages that run inside other stages, left out of the native total.
constexpr uint32_t kNestedMask = 0x21D0;
constexpr uint32_t kReportEvery = 600;

extern const char* const kName[kStages];

extern bool g_on;                // profiling on
extern double g_ns_per_tick;     // ns per counter tick; 1.0 until calibrated
extern uint64_t g_ns[kStages];   // ns per stage since the last report
extern uint64_t g_gpu_n;         // GPU-timed live frames since the last report
extern double g_gpu_ms[4];       // their summed GPU ms: super-sampled, 1x, post, unused

// Time in ns from the time-stamp counter.
inline uint64_t Now() { return static_cast<uint64_t>(static_cast<double>(__rdtsc()) * g_ns_per_tick); }

// Reads debug.gpu_prof ("0" or empty: off) and calibrates the counter.
void Init();
// Measures the counter against the steady clock over 20 ms with `read_counter`; a counter
// that does not advance leaves the factor as it was.
void Calibrate(uint64_t (*read_counter)());
// Prints the summary line of the last 600 vsyncs when on and `due` (the renderer's own
// 600th vsync, 1200th, ...); `vsync` is the game's number, for the line only.
void Vsync(uint32_t vsync, bool due);

// Adds the time of its lifetime to one stage; reads no counter while profiling is off.
class Scope {
public:
  explicit Scope(int stage) : stage(stage), start_ns(g_on ? Now() : 0) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() {
    if (g_on && start_ns) g_ns[stage] += Now() - start_ns;
  }

  int stage;
  uint64_t start_ns;
};

}  // namespace mrvprof
