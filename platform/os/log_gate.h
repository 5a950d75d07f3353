// A peer that repeats a fault must not flood the log: a complaint is let through once per
// kind in each period (a vsync), its repeats in that period are dropped.
#pragma once
#include <cstdint>

namespace mrvos {

class LogGate {
public:
  // True the first time `kind` (one bit) comes in `period`.
  bool First(uint32_t period, uint32_t kind) {
    if (period != period_) {
      period_ = period;
      seen_ = 0;
    }
    if (seen_ & kind) return false;
    seen_ |= kind;
    return true;
  }

private:
  uint32_t period_ = 0xFFFFFFFF;
  uint32_t seen_ = 0;
};

}  // namespace mrvos
