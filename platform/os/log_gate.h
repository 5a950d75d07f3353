// A peer that repeats a fault, or an input that overflows a budget at every vsync, must not
// flood the log: a line of each kind is written at most once a second. The first comes at
// once; those that follow within the second are only counted, and the next line written
// after it says how many were left out. One gate serves a component's lines, each kind a bit.
#pragma once
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "platform/os/log.h"

namespace mrvos {

class LogGate {
public:
  static constexpr int64_t kEveryNs = 1000000000;  // a second
  using Clock = int64_t (*)();                      // monotonic nanoseconds

  static int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // prefix: the component's ("[ui] ", "[mrv-gpu] "); clock: tests give their own.
  explicit LogGate(const char* prefix, Clock clock = SteadyNs) : prefix_(prefix), clock_(clock) {}

  // Writes prefix + the line unless a line of `kind` (one bit) was written less than a second
  // ago; then the line is only counted. A line written after some were left out ends with
  // " (N more like it in the last S s)".
  void Log(uint32_t kind, const char* fmt, ...) MRV_PRINTF(3, 4) {
    Kind& k = kinds_[Index(kind)];
    const int64_t now = clock_();
    if (k.written && now - k.last_ns < kEveryNs) {
      ++k.held;
      return;
    }
    char line[kLogLineBytes];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    if (k.held > 0) {
      LogF(prefix_, "%s (%llu more like it in the last %.1f s)", line, static_cast<unsigned long long>(k.held),
           static_cast<double>(now - k.last_ns) / 1e9);
    } else {
      LogF(prefix_, "%s", line);
    }
    k.written = true;
    k.last_ns = now;
    k.held = 0;
  }

  // Forgets every line written and counted (a component starting anew).
  void Reset() {
    for (Kind& k : kinds_) k = Kind{};
  }

private:
  struct Kind {
    bool written = false;
    int64_t last_ns = 0;
    uint64_t held = 0;  // left out since the last line written
  };
  static int Index(uint32_t kind) { return kind ? __builtin_ctz(kind) : 0; }

  const char* prefix_;
  Clock clock_;
  Kind kinds_[32];
};

}  // namespace mrvos
