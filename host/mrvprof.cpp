#include "host/mrvprof.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "config/mrvcfg.h"
#include "platform/os/log.h"

namespace mrvprof {

const char* const kName[kStages] = {
    "gif-parse", "gif-fx",     "gif-main",    "gif-own",  "own-wait",    "batch",
    "tex-decode", "batch-skin", "batch-snap", "snapshot", "fx-vsync",    "live-wait",
    "live-decode", "own-read", "live-record", "live-submit", "other"};

bool g_on = false;
double g_ns_per_tick = 1.0;
uint64_t g_ns[kStages] = {};
uint64_t g_gpu_n = 0;
double g_gpu_ms[4] = {};

namespace {

uint64_t g_last = 0;

constexpr int64_t kCalibrationNs = 20'000'000;

uint64_t ReadTsc() { return __rdtsc(); }

double PerVsyncMs(double ns) { return ns / kReportEvery / 1e6; }

}  // namespace

void Calibrate(uint64_t (*read_counter)()) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point c0 = Clock::now();
  const uint64_t k0 = read_counter();
  Clock::time_point c1;
  do {
    c1 = Clock::now();
  } while ((c1 - c0).count() < kCalibrationNs);
  const uint64_t k1 = read_counter();
  if (k1 > k0) {
    const double ns = std::chrono::duration<double, std::nano>(c1 - c0).count();
    g_ns_per_tick = ns / static_cast<double>(k1 - k0);
  }
}

void Init() {
  const char* setting = mrvcfg::CStr("debug.gpu_prof");
  if (!setting || !*setting || strcmp(setting, "0") == 0) {
    g_on = false;
    return;
  }
  g_on = true;
  Calibrate(ReadTsc);
  g_last = Now();
}

void Vsync(uint32_t vsync, bool due) {
  if (!g_on || !due) return;
  const uint64_t t = Now();
  const double wall = PerVsyncMs(t > g_last ? static_cast<double>(t - g_last) : 0.0);
  char line[1024];
  size_t used = 0;
  auto append = [&](const char* fmt, auto... args) {
    if (used >= sizeof line) return;
    int n = snprintf(line + used, sizeof line - used, fmt, args...);
    if (n > 0) used += static_cast<size_t>(n);
  };
  append("[prof] vsync %u: wall %.2f ms/vsync;", vsync, wall);
  double native = 0.0;
  for (int i = 0; i < kStages; ++i) {
    const double ms = PerVsyncMs(static_cast<double>(g_ns[i]));
    append(" %s %.2f", kName[i], ms);
    if (!(kNestedMask & (1u << i))) native += ms;
    g_ns[i] = 0;
  }
  append("; outside native %.2f", wall - native);
  if (g_gpu_n > 0) {
    const double n = static_cast<double>(g_gpu_n);
    append("; GPU/live frame (%llu): Sx %.2f 1x %.2f post %.2f ms",
           static_cast<unsigned long long>(g_gpu_n), g_gpu_ms[0] / n, g_gpu_ms[1] / n,
           g_gpu_ms[2] / n);
  }
  g_gpu_n = 0;
  for (double& ms : g_gpu_ms) ms = 0.0;
  mrvos::LogF("", "%s", line);
  g_last = t;
}

}  // namespace mrvprof
